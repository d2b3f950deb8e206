#pragma once

#include <QString>

class QFile;

// Advisory locks that mark a file as held by a running test, so that no other
// process (and no other open of the file in this one) deletes, empties or
// appends to it. A lock lasts until the file is closed.

// Locks the open file for this handle alone; false only when another holder
// has it. Where the file system offers no such locks, true.
bool lock_open_file(QFile &file);

// Whether another holder has a lock on the file. False for a file that is
// missing or cannot be opened to look.
bool file_locked(const QString &file_name);

#ifdef Q_OS_UNIX
// What one try at a flock on the descriptor came to, without waiting:
// Missing where the file system gives no such lock (ENOLCK, EOPNOTSUPP,
// EINVAL, or EBADF from a share that wants write access).
enum class Flock { Taken, Held, Missing };
Flock try_flock(int fd, int operation);
#endif
