/*
 * Runs a child process for the length of a test: either a bare sleep, or a shell that opens the
 * file on descriptor 3, takes an exclusive flock if asked, prints ready and then becomes sleep.
 * The destructor kills whatever still runs.
 */
#include "runningprogram.h"

#include "processstate.h"
#include "waitbound.h"

RunningProgram::~RunningProgram()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(wait_bound_ms);
    }
}

bool RunningProgram::start()
{
    process.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    return process.waitForStarted(wait_bound_ms);
}

bool RunningProgram::start_holding(const QString &path, Access access, bool flocked)
{
    // The descriptor and its flock pass on to sleep, which the shell becomes.
    const QString script = QStringLiteral("exec 3%1\"$1\" && { [ \"$2\" = no ] || flock -x 3; } && echo ready "
                                          "&& exec sleep 300")
                               .arg(access == Reading ? QStringLiteral("<") : QStringLiteral(">>"));
    // The third argument fills $0, so the path is $1 and the flock choice $2, and neither is ever
    // part of the script text.
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path,
                                         flocked ? QStringLiteral("flock") : QStringLiteral("no")});
    if (!process.waitForStarted(wait_bound_ms))
        return false;
    return next_line(process) == "ready\n";
}
