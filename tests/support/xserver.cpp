#include "xserver.h"

#include <QElapsedTimer>
#include <QStandardPaths>

XServer::~XServer()
{
    // Asked to end, the server removes its socket in /tmp/.X11-unix; killed,
    // it leaves it behind.
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(wait_bound_ms)) {
            server.kill();
            server.waitForFinished(wait_bound_ms);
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
    // number to our standard output once it accepts clients. -noreset: by
    // default the server starts itself anew whenever its last client leaves
    // (every xdotool run is a client), and a client that connects meanwhile
    // is turned away or never answered.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                          QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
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

int XServer::run(const QString &program, const QStringList &arguments, QString *out, int timeout_ms) const
{
    QProcess tool;
    QProcessEnvironment tool_environment = environment();
    // ImageMagick's worker threads spin for a free core: on a busy machine a
    // screenshot then takes many seconds.
    tool_environment.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
    tool.setProcessEnvironment(tool_environment);
    tool.start(program, arguments);
    const auto failed = [&](const QString &how) {
        tool_failure = QStringLiteral("%1: %2; its standard error: %3")
                           .arg((QStringList{program} + arguments).join(QLatin1Char(' ')), how,
                                QString::fromLocal8Bit(tool.readAllStandardError()));
        return -1;
    };
    if (!tool.waitForStarted(timeout_ms))
        return failed(QStringLiteral("did not start: ") + tool.errorString());
    if (!tool.waitForFinished(timeout_ms)) {
        tool.kill();
        tool.waitForFinished(wait_bound_ms);
        return failed(QStringLiteral("killed after %1 ms").arg(timeout_ms));
    }
    if (out)
        *out = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    if (tool.exitStatus() != QProcess::NormalExit)
        return failed(QStringLiteral("crashed"));
    if (tool.exitCode() != 0)
        failed(QStringLiteral("exited with %1").arg(tool.exitCode()));
    return tool.exitCode();
}

QString XServer::server_state()
{
    if (server.state() == QProcess::Running)
        return QStringLiteral("Xvfb on %1 runs").arg(display_name);
    return QStringLiteral("Xvfb on %1 has ended (code %2); its standard error: %3")
        .arg(display_name)
        .arg(server.exitCode())
        .arg(QString::fromLocal8Bit(server.readAllStandardError()));
}
