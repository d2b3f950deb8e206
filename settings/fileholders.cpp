#include "settings/fileholders.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

namespace {

FileId id_of(const struct stat &status)
{
    FileId id;
    id.device = quint64(status.st_dev);
    id.inode = quint64(status.st_ino);
    id.owner = quint64(status.st_uid);
    return id;
}

QByteArray small_file(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What an entry of /proc/PID/fd leads to: its path, " (deleted)" once the
// name has gone.
bool leads_to_a_file_named(const QByteArray &link, const QByteArray &file_name)
{
    char target[4096];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return false;
    QByteArray path(target, int(length));
    const QByteArray deleted = " (deleted)";
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path.endsWith('/' + file_name);
}

// The access mode the descriptor was opened with, from /proc/PID/fdinfo.
bool opened_for_writing(const QByteArray &fdinfo)
{
    const QList<QByteArray> lines = small_file(fdinfo).split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("flags:"))
            continue;
        bool number = false;
        const uint flags = line.mid(6).trimmed().toUInt(&number, 8);
        return !number || (flags & O_ACCMODE) != O_RDONLY;
    }
    // Not to be read: as good as a writer.
    return true;
}

} // namespace

bool file_id(int fd, FileId &id)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    id = id_of(status);
    return true;
}

bool file_id(const QByteArray &path, FileId &id)
{
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return false;
    id = id_of(status);
    return true;
}

Holding process_holds(qint64 pid, const FileId &file, const QByteArray &file_name, bool writers_only)
{
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    DIR *descriptors = ::opendir((process + "/fd").constData());
    if (!descriptors) {
        // A process that is ending, or has ended and waits to be collected,
        // holds nothing, though a user other than root may not look at it.
        const int error = errno;
        return error == ENOENT || error == ESRCH || !runs_a_program(pid) ? Holding::DoesNotHold : Holding::Hidden;
    }
    Holding holding = Holding::DoesNotHold;
    while (holding == Holding::DoesNotHold) {
        errno = 0;
        const dirent *entry = ::readdir(descriptors);
        if (!entry)
            break;
        const QByteArray number(entry->d_name);
        if (number.startsWith('.'))
            continue;
        // Only a file of that name is looked at further: a look at a file
        // on a share that does not answer could take long.
        const QByteArray link = process + "/fd/" + number;
        FileId id;
        if (!leads_to_a_file_named(link, file_name) || !file_id(link, id) || id != file)
            continue;
        if (!writers_only || opened_for_writing(process + "/fdinfo/" + number))
            holding = Holding::Holds;
    }
    ::closedir(descriptors);
    return holding;
}

bool runs_a_program(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    const QByteArray stat = small_file("/proc/" + QByteArray::number(pid) + "/stat");
    // The fields after the program's name, which may hold anything, ")" too.
    const int name_end = stat.lastIndexOf(')');
    if (name_end < 0)
        return true;
    const QList<QByteArray> fields = stat.mid(name_end + 2).split(' ');
    if (fields.size() < 7)
        return true;
    const char state = fields.at(0).isEmpty() ? '\0' : fields.at(0).at(0);
    if (state == 'Z' || state == 'X')
        return false;
    // A kernel thread, or a process on its way out (which a normal user may
    // no longer look at).
    constexpr quint64 exiting_flag = 0x00000004;        // PF_EXITING
    constexpr quint64 kernel_thread_flag = 0x00200000;  // PF_KTHREAD
    bool number = false;
    const quint64 flags = fields.at(6).toULongLong(&number);
    return !(number && (flags & (kernel_thread_flag | exiting_flag)));
}

bool another_process_writes(const FileId &file, const QByteArray &file_name)
{
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return true;
    const qint64 self = QCoreApplication::applicationPid();
    bool writes = false;
    while (!writes) {
        const dirent *entry = ::readdir(processes);
        if (!entry)
            break;
        bool number = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&number);
        if (!number || pid == self)
            continue;
        const Holding holding = process_holds(pid, file, file_name, true);
        if (holding == Holding::Hidden) {
            // A process of another user, which made the file if it owns it.
            // (A process of this user that is hidden from it, one that made
            // itself undumpable, shows as root's and is no copy.)
            FileId process;
            writes = file_id("/proc/" + QByteArray::number(pid), process) && process.owner == file.owner;
        } else {
            writes = holding == Holding::Holds;
        }
    }
    ::closedir(processes);
    return writes;
}

#endif
