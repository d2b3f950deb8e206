#pragma once

#include "settings/fileholders.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QLockFile;

// The lock that keeps a second running copy of the application off a folder:
// a file naming the copy that holds it, written as QLockFile writes one (a line
// each for the process number, the program, the host name, the machine id and
// the boot id), created exclusively, held open while the copy runs, and held
// with a file-system lock (flock) where the file system gives one.
//
// A copy runs while the process that the lock names holds the lock file open:
// that tells a running copy from a number that another program has taken
// since, with or without flock, and whatever the program is called now. A
// process that cannot be looked at counts as a running copy, and so does a
// lock of another computer. A lock of an earlier boot, of this very process,
// of a process that is gone, or one cut off before its lines were written and
// that no process of this computer is writing (nor holds the flock of), is
// taken over.
//
// On a slow share a removal lands a while after it was asked for, maybe on a
// file made meanwhile. So a stale lock is taken over where it stands, by
// writing this copy's lines into that very file, under its flock or, where
// flock fails, under the guard "<name>.rmlock"; only one that this user may
// not write is removed, under the same, and made anew. A guard, which a stale
// one's removal makes room for, counts as held only once it has outlasted
// such a removal.
class DirectoryLock
{
public:
    enum Result {
        Taken,
        // By a running copy, one on another computer, or one that could not
        // be judged.
        HeldByRunningCopy,
        // The file cannot be made at all (no room, no right): no sign of
        // another copy.
        CannotBeMade,
    };

    explicit DirectoryLock(const QString &file_name);
    // Gives the lock back.
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

    // Waits some seconds at most: for a copy that is still writing its lock,
    // for one that holds the guard, and for the pause after a takeover.
    Result lock();
    // Removes the file only while it is still this copy's own.
    void unlock();
    bool is_locked() const;
    QString file_name() const { return name; }

    // What this process writes into a lock file.
    static QByteArray contents();

private:
    // What one try at the lock came to.
    enum class Step { Taken, Held, CannotBeMade, Wait, Again };
    enum class Guard { Taken, Busy, Failed };
    // What a lock (or guard) file says of the copy that made it.
    enum class Holder { Running, Ended, Writing, Vanished };
    // A look at a file: who made it, which file it was and what it held.
    struct Seen
    {
        Holder holder = Holder::Vanished;
        FileId id;
        QByteArray text;
    };

    static Holder judge(const QByteArray &text, const FileId &file, const QByteArray &file_name);
    static Seen look_at(const QByteArray &path, const QByteArray &file_name);
    // The step for a holder other than Ended.
    static Step step_for(Holder holder);

    Step try_once();
    // A file this copy has just made: its flock, then its lines.
    Step settle_new(int made_fd);
    // A lock there already, where its flock fails.
    Step take_over_guarded();
    // Writes this copy's lines into the stale lock open as stale_fd and keeps
    // it (taking the descriptor), or, where it is not writable, removes it.
    Step write_over(int &stale_fd, bool writable, const FileId &stale);
    Guard take_guard(int &guard_fd);
    // Removes a guard that a copy left behind.
    void clear_stale_guard();
    // Removes the file at the path if the path still leads to it.
    bool remove_if_same(const QByteArray &path, const FileId &file);
    // After the pause: whether the path still leads to this open file.
    bool still_there(const QByteArray &path, int held_fd) const;
    void release(const QByteArray &path, int &fd) const;

    QString name;
    QByteArray native_name;
    QByteArray guard_name;
    QByteArray base_name;
    QByteArray guard_base_name;
    QByteArray own_contents;
    int fd = -1;
    // The longest removal seen here, in ms: what the pause must exceed.
    qint64 removal_ms = 0;
#ifndef Q_OS_UNIX
    std::unique_ptr<QLockFile> qt_lock;
#endif
};
