#include "settings/directorylock.h"

#include "settings/clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Waits are counted in sleeps of this length, not read off a clock, so that
// a pinned test clock cannot make them endless.
constexpr int wait_step_ms = 20;
constexpr int max_waits = 250;  // 5 s
// The least pause before a taken-over file is read back; a slow share makes
// it longer.
constexpr qint64 min_pause_ms = 500;
// A guard is held for a moment only: one left without its contents this long
// was left by a copy cut off while making it.
constexpr qint64 old_guard_ms = 3600 * 1000;

QString program_name()
{
    // As QLockFile names the program: the file name of the running executable.
    QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (path.isEmpty())
        path = QCoreApplication::applicationFilePath();
    const QString replaced = QStringLiteral(" (deleted)");
    if (path.endsWith(replaced))
        path.chop(replaced.size());
    return QFileInfo(path).fileName();
}

#ifdef Q_OS_UNIX

// What a lock file records.
struct LockInfo
{
    // Every line ended and a process number on the first: a copy that is
    // still writing it (or was cut off doing so) leaves less.
    bool complete = false;
    int lines = 0;
    qint64 pid = 0;
    QByteArray host;
    QByteArray machine_id;
    QByteArray boot_id;
};

LockInfo parse(const QByteArray &text)
{
    LockInfo info;
    if (!text.endsWith('\n'))
        return info;
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    info.lines = lines.size();
    bool number = false;
    info.pid = lines.at(0).toLongLong(&number);
    // Before Qt 5.10 a lock held three lines; the ids came later.
    info.complete = number && info.pid > 0 && info.lines >= 3;
    if (info.lines >= 3)
        info.host = lines.at(2);
    if (info.lines >= 4)
        info.machine_id = lines.at(3);
    if (info.lines >= 5)
        info.boot_id = lines.at(4);
    return info;
}

bool from_this_machine(const LockInfo &info)
{
    // Two computers may share a host name (cloned images, default names) but
    // not a machine id.
    if (QString::fromUtf8(info.host) != QSysInfo::machineHostName())
        return false;
    return info.lines < 4 || info.machine_id == QSysInfo::machineUniqueId();
}

bool of_an_earlier_boot(const LockInfo &info)
{
    const QByteArray boot = QSysInfo::bootUniqueId();
    return !info.boot_id.isEmpty() && !boot.isEmpty() && info.boot_id != boot;
}

// Whether the number names a process that could be a copy of a program: not
// when there is none, when it has ended and waits to be collected, or when
// it is a kernel thread. What cannot be read counts as a program.
bool runs_a_program(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = status.readAll();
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
    constexpr quint64 kernel_thread_flag = 0x00200000;  // PF_KTHREAD
    bool number = false;
    const quint64 flags = fields.at(6).toULongLong(&number);
    return !(number && (flags & kernel_thread_flag));
}

// Judged without a file-system lock, from what the lock records and what its
// number is now.
bool copy_has_ended(const LockInfo &info)
{
    return of_an_earlier_boot(info) || info.pid == QCoreApplication::applicationPid() || !runs_a_program(info.pid);
}

int flock_retrying(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

enum class Holder { Running, Ended, Writing, Vanished };

// A look at an existing lock file, with the descriptor it was read through,
// so that only that very file is removed.
struct Look
{
    Holder holder = Holder::Running;
    int fd = -1;

    Look() = default;
    Look(const Look &) = delete;
    Look &operator=(const Look &) = delete;
    ~Look()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QByteArray read_all(int fd)
{
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || text.size() > 65536)
            return text;
        text.append(buffer, int(count));
    }
}

QByteArray file_contents(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    const QByteArray text = read_all(fd);
    ::close(fd);
    return text;
}

void look_at(const QString &path, bool guard, Look &look)
{
    look.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (look.fd < 0) {
        // Unreadable is no sign that its copy has ended.
        look.holder = errno == ENOENT ? Holder::Vanished : Holder::Running;
        return;
    }
    const LockInfo info = parse(read_all(look.fd));
    if (!info.complete) {
        // Its maker takes the flock before it writes, so no flock is tried
        // here: a look at that moment would keep it from the maker.
        struct stat status {};
        const bool old = guard && ::fstat(look.fd, &status) == 0
                         && qAbs(QDateTime::fromSecsSinceEpoch(status.st_mtime).msecsTo(Clock::now())) > old_guard_ms;
        look.holder = old ? Holder::Ended : Holder::Writing;
        return;
    }
    // A shared lock sees the holder's exclusive one, and two looks at once do
    // not take each other for a holder.
    bool nobody_holds_it = false;
    if (flock_retrying(look.fd, LOCK_SH | LOCK_NB) == 0) {
        flock_retrying(look.fd, LOCK_UN);
        nobody_holds_it = true;
    } else if (errno == EWOULDBLOCK) {
        look.holder = Holder::Running;
        return;
    }
    // A share may give flock locks that only this computer sees.
    if (!from_this_machine(info))
        look.holder = Holder::Running;
    else if (nobody_holds_it)
        look.holder = Holder::Ended;
    else
        look.holder = copy_has_ended(info) ? Holder::Ended : Holder::Running;
}

bool write_all(int fd, const QByteArray &text)
{
    qint64 written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

void wait_a_step()
{
    QThread::msleep(wait_step_ms);
}

#endif

} // namespace

DirectoryLock::DirectoryLock(const QString &file_name)
    : name(file_name), guard_name(file_name + QStringLiteral(".rmlock")), own_contents(contents())
{
}

DirectoryLock::~DirectoryLock()
{
    unlock();
}

QByteArray DirectoryLock::contents()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program_name().toUtf8() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
           + QSysInfo::bootUniqueId() + '\n';
}

bool DirectoryLock::is_locked() const
{
#ifdef Q_OS_UNIX
    return fd >= 0;
#else
    return qt_lock && qt_lock->isLocked();
#endif
}

#ifdef Q_OS_UNIX

DirectoryLock::Result DirectoryLock::lock()
{
    if (fd >= 0)
        return Taken;
    bool took_over = false;
    for (int waits = 0, tries = 0; waits < max_waits && tries < 4 * max_waits; ++tries) {
        const Made made = make(name, fd, took_over);
        if (made == Made::Failed)
            return CannotBeMade;
        if (made == Made::Created)
            return Taken;
        Look look;
        look_at(name, false, look);
        if (look.holder == Holder::Running)
            return HeldByRunningCopy;
        if (look.holder == Holder::Writing) {
            wait_a_step();
            ++waits;
            continue;
        }
        if (look.holder == Holder::Vanished)
            continue;

        int guard_fd = -1;
        const Guard guard = take_guard(guard_fd);
        if (guard == Guard::Failed)
            return HeldByRunningCopy;
        if (guard == Guard::Busy) {
            wait_a_step();
            ++waits;
            continue;
        }
        // Under the guard no other copy removes the lock: look again, and
        // make ours in its place before the guard goes.
        Look again;
        look_at(name, false, again);
        const bool removed = again.holder == Holder::Ended && remove_if_same(name, again.fd);
        const Made replaced = removed ? make(name, fd, true) : Made::Exists;
        release(guard_name, guard_fd);
        if (replaced == Made::Failed)
            return CannotBeMade;
        // From the first removal on, every file made here is read back.
        took_over = took_over || removed;
        if (replaced == Made::Created)
            return Taken;
        if (again.holder == Holder::Running)
            return HeldByRunningCopy;
    }
    return HeldByRunningCopy;
}

void DirectoryLock::unlock()
{
    release(name, fd);
}

DirectoryLock::Made DirectoryLock::create(const QString &path, int &made_fd) const
{
    made_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made_fd < 0)
        return errno == EEXIST ? Made::Exists : Made::Failed;
    // Before the contents, so that a look that finds them complete also finds
    // the flock. Where the file system gives none, the contents alone speak.
    for (int waits = 0; flock_retrying(made_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK && waits < 50;
         ++waits)
        wait_a_step();
    if (!write_all(made_fd, own_contents)) {
        ::unlink(QFile::encodeName(path).constData());
        ::close(made_fd);
        made_fd = -1;
        return Made::Failed;
    }
    return Made::Created;
}

DirectoryLock::Made DirectoryLock::make(const QString &path, int &made_fd, bool took_over)
{
    const Made made = create(path, made_fd);
    if (made != Made::Created || !took_over || still_mine(path))
        return made;
    // Another copy removed ours and put its own there: it is that copy's
    // now, and stays.
    ::close(made_fd);
    made_fd = -1;
    return Made::Exists;
}

DirectoryLock::Guard DirectoryLock::take_guard(int &guard_fd)
{
    bool took_over = false;
    for (int tries = 0; tries < 8; ++tries) {
        const Made made = make(guard_name, guard_fd, took_over);
        if (made == Made::Failed)
            return Guard::Failed;
        if (made == Made::Created)
            return Guard::Taken;
        Look look;
        look_at(guard_name, true, look);
        if (look.holder == Holder::Running || look.holder == Holder::Writing)
            return Guard::Busy;
        if (look.holder == Holder::Ended)
            took_over = remove_if_same(guard_name, look.fd) || took_over;
    }
    return Guard::Busy;
}

bool DirectoryLock::remove_if_same(const QString &path, int looked_fd)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat looked {};
    struct stat now {};
    if (::fstat(looked_fd, &looked) != 0 || ::stat(native.constData(), &now) != 0 || looked.st_dev != now.st_dev
        || looked.st_ino != now.st_ino)
        return false;
    const qint64 start = Clock::monotonic_ms();
    const bool removed = ::unlink(native.constData()) == 0;
    removal_ms = std::max(removal_ms, Clock::monotonic_ms() - start);
    return removed;
}

bool DirectoryLock::still_mine(const QString &path) const
{
    // Another copy that judged the old file at the same moment removes by
    // name, and may remove ours instead: within a removal's time.
    QThread::msleep(ulong(std::max(min_pause_ms, 4 * removal_ms)));
    return file_contents(path) == own_contents;
}

void DirectoryLock::release(const QString &path, int &held_fd) const
{
    if (held_fd < 0)
        return;
    // Never another copy's file, which may stand under the name by now.
    if (file_contents(path) == own_contents)
        ::unlink(QFile::encodeName(path).constData());
    ::close(held_fd);
    held_fd = -1;
}

#else

DirectoryLock::Result DirectoryLock::lock()
{
    if (is_locked())
        return Taken;
    qt_lock = std::make_unique<QLockFile>(name);
    // Stale only when its process is gone, however long a copy runs.
    qt_lock->setStaleLockTime(0);
    if (qt_lock->tryLock(0))
        return Taken;
    return qt_lock->error() == QLockFile::LockFailedError ? HeldByRunningCopy : CannotBeMade;
}

void DirectoryLock::unlock()
{
    qt_lock.reset();
}

#endif
