#pragma once

#include <QProcess>
#include <QString>

// A program that runs for the length of a test (killed at the end), its
// number taken; where asked, holding a file open the whole time, as a copy of
// the application holds its lock.
class RunningProgram
{
public:
    enum Access { Reading, Writing };

    RunningProgram() = default;
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;
    ~RunningProgram();

    // True once it runs.
    bool start();
    // True once it runs with the file open (created where missing when
    // writing), and with its flock taken when flocked.
    bool start_holding(const QString &path, Access access, bool flocked);

    qint64 pid() const { return process.processId(); }

private:
    QProcess process;
};
