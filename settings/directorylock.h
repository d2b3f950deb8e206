#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QLockFile;

// The lock that keeps a second running copy of the application off a folder:
// a file naming the copy that holds it, written as QLockFile writes one (a line
// each for the process number, the program, the host name, the machine id and
// the boot id), created exclusively and held with a file-system lock (flock)
// where the file system gives one.
//
// A lock whose copy has surely ended is taken over, also where flock fails
// (some network shares): its process is gone, is this very process, is a
// kernel thread, was of an earlier boot, or nobody holds its flock. A lock
// whose flock is held, whose number a running program has, or that was
// written on another computer is never taken over, whatever its age or the
// name of the program now running.
//
// Taking a lock over happens under the guard "<name>.rmlock" (the one Qt's
// QLockFile takes too), so that of several copies starting at once only one
// removes the lock; after a takeover the new file is read back after a pause
// longer than a removal takes there, and a copy whose file another copy has
// replaced gives way without removing anything.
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
    enum class Made { Created, Exists, Failed };
    enum class Guard { Taken, Busy, Failed };

    Made create(const QString &path, int &fd) const;
    // create, and after a takeover (took_over) the read-back: a file that
    // another copy has replaced since counts as its, Exists.
    Made make(const QString &path, int &fd, bool took_over);
    Guard take_guard(int &guard_fd);
    // Removes the file that the open fd was looked at through, if the name
    // still leads to it.
    bool remove_if_same(const QString &path, int looked_fd);
    // After the pause: whether the file there is still ours.
    bool still_mine(const QString &path) const;
    void release(const QString &path, int &fd) const;

    QString name;
    QString guard_name;
    QByteArray own_contents;
    int fd = -1;
    // The longest removal seen here, in ms: what the pause must exceed.
    qint64 removal_ms = 0;
#ifndef Q_OS_UNIX
    std::unique_ptr<QLockFile> qt_lock;
#endif
};
