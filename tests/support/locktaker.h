#pragma once

#include "fsfaults.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Another copy of the program as far as the settings-folder lock goes
// (tests/tools/lock_taker), run with the file-system faults of
// support/fsfaults.h.
class LockTaker
{
public:
    // Started on the lock file (behind the launcher's words, when there are
    // any, such as another user's); true once it waits for the word to try.
    bool start(const QString &program, const QString &lock_file, const FileSystemFaults &faults = {},
               const QStringList &launcher = {});
    // The word to try, sent at once.
    void go();
    // The next line it prints, without its line feed ("taken", "held" or
    // "cannot"); empty when none comes within 60 s.
    QByteArray line();
    // Lets a taker that holds the lock give it back; true when it ended well.
    bool finish();

    qint64 pid() const { return process.processId(); }
    QString error_output() { return QString::fromLocal8Bit(process.readAllStandardError()); }

private:
    QProcess process;
};

// A process number that no process has: one that has just ended; 0 when
// none could be found.
qint64 ended_process_number();
