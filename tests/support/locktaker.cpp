#include "locktaker.h"

#include "waitbound.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <signal.h>

bool LockTaker::start(const QString &program, const QString &lock_file, const FileSystemFaults &faults,
                      const QStringList &launcher)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    faults.insert_into(environment);
    process.setProcessEnvironment(environment);
    QStringList command = launcher;
    command << program << lock_file;
    process.start(command.takeFirst(), command);
    return process.waitForStarted(wait_bound_ms) && line() == "ready";
}

void LockTaker::go()
{
    process.write("\n");
    process.waitForBytesWritten(wait_bound_ms);
}

QByteArray LockTaker::line()
{
    QElapsedTimer waited;
    waited.start();
    while (!process.canReadLine() && process.state() == QProcess::Running && waited.elapsed() < wait_bound_ms)
        process.waitForReadyRead(1000);
    return process.readLine().trimmed();
}

bool LockTaker::finish()
{
    process.closeWriteChannel();
    return process.waitForFinished(wait_bound_ms) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

qint64 ended_process_number()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    if (!ended.waitForStarted(wait_bound_ms))
        return 0;
    const qint64 pid = ended.processId();
    if (!ended.waitForFinished(wait_bound_ms) || ::kill(pid_t(pid), 0) == 0)
        return 0;
    return pid;
}
