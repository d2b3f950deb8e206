#include "xserver.h"

#include <QElapsedTimer>
#include <QStandardPaths>

XServer::~XServer()
{
    // Asked to end, the server removes its socket in /tmp/.X11-unix; killed,
    // it leaves it behind.
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
}

bool XServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XServer::start(int timeout_ms)
{
    // -displayfd: the server takes the first free display and writes its
    // number to our standard output once it accepts clients.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                          QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    if (!server.waitForStarted(timeout_ms)) {
        failure = QStringLiteral("Xvfb did not start: ") + server.errorString();
        return false;
    }
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains('\n')) {
        const qint64 left = timeout_ms - clock.elapsed();
        if (left <= 0 || server.state() == QProcess::NotRunning) {
            failure = QStringLiteral("Xvfb gave no display number: ")
                      + QString::fromLocal8Bit(server.readAllStandardError());
            return false;
        }
        server.waitForReadyRead(int(left));
        output += server.readAllStandardOutput();
    }
    display_name = QLatin1Char(':') + QString::fromLatin1(output.trimmed());
    return true;
}

QProcessEnvironment XServer::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), display_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return base;
}

int XServer::run(const QString &program, const QStringList &arguments, int timeout_ms, QString *out) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    if (!tool.waitForStarted(timeout_ms))
        return -1;
    if (!tool.waitForFinished(timeout_ms)) {
        tool.kill();
        tool.waitForFinished(1000);
        return -1;
    }
    if (out)
        *out = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}
