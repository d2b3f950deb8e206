/*
 * Runs a helper program that contends for a lock file and talks to it over its standard streams.
 * start passes the file-system faults through the environment and waits for the helper's "ready"
 * line. go sends the line feed the helper waits on, line reads each reply, and finish closes the
 * helper's input and checks that it exited cleanly. ended_process_number yields a process number
 * that was just freed.
 */
#include "locktaker.h"

#include "processstate.h"
#include "waitbound.h"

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
    return next_line(process).trimmed();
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
    // kill with signal 0 only probes the number; success means another process already has it, so
    // 0 is returned.
    if (!ended.waitForFinished(wait_bound_ms) || ::kill(pid_t(pid), 0) == 0)
        return 0;
    return pid;
}
