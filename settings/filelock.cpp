#include "settings/filelock.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// flock belongs to the open file description: a second open of the file, in
// this process or another, conflicts with it; a lock that the file system
// cannot give is no conflict.
bool held_elsewhere(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result != 0 && errno == EWOULDBLOCK;
}
#endif

} // namespace

bool lock_open_file(QFile &file)
{
#ifdef Q_OS_UNIX
    return file.handle() < 0 || !held_elsewhere(file.handle(), LOCK_EX);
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
    const bool locked = held_elsewhere(fd, LOCK_SH);
    ::close(fd);
    return locked;
#else
    Q_UNUSED(file_name);
    return false;
#endif
}
