#include "settings/filelock.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
// flock belongs to the open file description: a second open of the file, in
// this process or another, conflicts with it.
Flock try_flock(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Flock::Taken;
    return errno == EWOULDBLOCK ? Flock::Held : Flock::Missing;
}
#endif

bool lock_open_file(QFile &file)
{
#ifdef Q_OS_UNIX
    // A lock that the file system cannot give is no conflict.
    return file.handle() < 0 || try_flock(file.handle(), LOCK_EX) != Flock::Held;
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool file_locked(const QString &file_name)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(file_name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Non-blocking, so that a pipe of that name does not hang the look. A
    // shared lock is enough to see an exclusive one, and two looks at once
    // do not take each other for a holder.
    const bool locked = try_flock(fd, LOCK_SH) == Flock::Held;
    ::close(fd);
    return locked;
#else
    Q_UNUSED(file_name);
    return false;
#endif
}
