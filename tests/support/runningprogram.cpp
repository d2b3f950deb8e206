#include "runningprogram.h"

#include "waitbound.h"

#include <QElapsedTimer>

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
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path,
                                         flocked ? QStringLiteral("flock") : QStringLiteral("no")});
    if (!process.waitForStarted(wait_bound_ms))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!process.canReadLine() && process.state() == QProcess::Running && waited.elapsed() < wait_bound_ms)
        process.waitForReadyRead(1000);
    return process.readLine() == "ready\n";
}
