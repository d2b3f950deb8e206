/*
 * Helpers for watching child processes in tests: describe_process sums up a process for a failure
 * message, and next_line waits for one whole line of output.
 */
#include "processstate.h"

#include "waitbound.h"

#include <QElapsedTimer>
#include <QProcess>

QString describe_process(QProcess &process)
{
    QString state;
    if (process.error() == QProcess::FailedToStart)
        state = QStringLiteral("did not start (%1)").arg(process.errorString());
    else if (process.state() != QProcess::NotRunning)
        state = QStringLiteral("runs still");
    else if (process.exitStatus() == QProcess::CrashExit)
        state = QStringLiteral("crashed");
    else
        state = QStringLiteral("exited with code %1").arg(process.exitCode());
    const QProcess::ProcessChannel channel = process.readChannel();
    process.setReadChannel(QProcess::StandardError);
    // peek, unlike read, leaves the bytes buffered; at most 1 MiB is shown, and the caller's read
    // channel is put back afterwards.
    const QByteArray text = process.peek(1 << 20);
    process.setReadChannel(channel);
    return QStringLiteral("%1; its standard error:\n%2").arg(state, QString::fromLocal8Bit(text));
}

QByteArray next_line(QProcess &process)
{
    QElapsedTimer waited;
    waited.start();
    // Waits in 1 s slices, so a process that stops running ends the loop soon after.
    while (!process.canReadLine() && process.state() == QProcess::Running && waited.elapsed() < wait_bound_ms)
        process.waitForReadyRead(1000);
    return process.readLine();
}
