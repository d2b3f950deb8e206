#include "settings/directorylock.h"

#include "settings/clock.h"
#include "settings/filelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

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

// Waits are counted in sleeps of this length, not read off a clock, so that
// a pinned test clock cannot make them endless.
constexpr int wait_step_ms = 20;
constexpr int max_waits = 250;  // 5 s
// How long a new file waits for its own flock while others look at it.
constexpr int flock_waits = 50;
// The least time a guard must stand before it counts as held; a slow share
// makes it longer.
constexpr qint64 min_pause_ms = 1000;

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

// Closes the descriptor it holds unless taken from it.
struct OpenFile
{
    int fd;

    explicit OpenFile(int descriptor = -1) : fd(descriptor) {}
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// The file from its start, whatever has been read through the descriptor.
QByteArray read_all(int fd)
{
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, off_t(text.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || text.size() > 65536)
            return text;
        text.append(buffer, int(count));
    }
}

bool write_all(int fd, const QByteArray &text)
{
    qint64 written = 0;
    while (written < text.size()) {
        const ssize_t count = ::pwrite(fd, text.constData() + written, size_t(text.size() - written), off_t(written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Whether the path leads to the file now.
bool named(const QByteArray &path, const FileId &file)
{
    FileId now;
    return file_id(path, now) && now == file;
}

bool same_file(const QByteArray &path, int fd)
{
    FileId open;
    return file_id(fd, open) && named(path, open);
}

// A file this copy made but could not write its lines into goes again,
// unless another file has taken its name meanwhile.
void remove_unwritten(const QByteArray &path, int fd)
{
    if (same_file(path, fd))
        ::unlink(path.constData());
}

// An existing file, opened for writing where it may be: a share may give
// flock only then, and a stale lock is written over where it stands.
int open_existing(const QByteArray &path, bool &writable)
{
    writable = true;
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS))
        return fd;
    writable = false;
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

void wait_a_step()
{
    QThread::msleep(wait_step_ms);
}

#endif

} // namespace

DirectoryLock::DirectoryLock(const QString &file_name)
    : name(file_name), native_name(QFile::encodeName(file_name)), guard_name(native_name + ".rmlock"),
      base_name(QFile::encodeName(QFileInfo(file_name).fileName())), guard_base_name(base_name + ".rmlock"),
      own_contents(contents())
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
    for (int waits = 0, tries = 0; waits < max_waits && tries < 4 * max_waits; ++tries) {
        switch (try_once()) {
        case Step::Taken:
            clear_stale_guard();
            return Taken;
        case Step::Held:
            return HeldByRunningCopy;
        case Step::CannotBeMade:
            return CannotBeMade;
        case Step::Wait:
            wait_a_step();
            ++waits;
            break;
        case Step::Again:
            break;
        }
    }
    return HeldByRunningCopy;
}

void DirectoryLock::unlock()
{
    release(native_name, fd);
}

// What the lines and this computer's processes say of the copy that made the
// file.
DirectoryLock::Holder DirectoryLock::judge(const QByteArray &text, const FileId &file, const QByteArray &file_name)
{
    const LockInfo info = parse(text);
    if (!info.complete) {
        // Still being written, or its maker was cut off (a kill, or a power
        // cut before the file system wrote its contents): only a process
        // that writes it now tells which.
        return another_process_writes(file, file_name) ? Holder::Writing : Holder::Ended;
    }
    // Another computer's processes are not to be seen from here.
    if (!from_this_machine(info))
        return Holder::Running;
    if (of_an_earlier_boot(info) || info.pid == QCoreApplication::applicationPid())
        return Holder::Ended;
    // A running copy holds its file open; a program that has the number
    // since does not, nor does a number that runs no program.
    return process_holds(info.pid, file, file_name, false) == Holding::DoesNotHold ? Holder::Ended : Holder::Running;
}

// The file is not kept open while its maker is looked for, so that other
// copies looking at once do not take this one for a writer.
DirectoryLock::Seen DirectoryLock::look_at(const QByteArray &path, const QByteArray &file_name)
{
    Seen seen;
    OpenFile file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
        // Unreadable is no sign that its copy has ended.
        seen.holder = errno == ENOENT ? Holder::Vanished : Holder::Running;
        return seen;
    }
    seen.text = read_all(file.fd);
    const bool known = file_id(file.fd, seen.id);
    file.close();
    seen.holder = known ? judge(seen.text, seen.id, file_name) : Holder::Running;
    return seen;
}

DirectoryLock::Step DirectoryLock::step_for(Holder holder)
{
    switch (holder) {
    case Holder::Running:
        return Step::Held;
    case Holder::Writing:
        return Step::Wait;
    case Holder::Vanished:
    case Holder::Ended:
        break;
    }
    return Step::Again;
}

DirectoryLock::Step DirectoryLock::try_once()
{
    const int made = ::open(native_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made >= 0)
        return settle_new(made);
    if (errno != EEXIST)
        return Step::CannotBeMade;
    bool writable = true;
    OpenFile file(open_existing(native_name, writable));
    if (file.fd < 0)
        return errno == ENOENT ? Step::Again : Step::Held;
    switch (try_flock(file.fd, LOCK_EX)) {
    case Flock::Held:
        // Its copy holds it, or a copy that is writing it or taking it over:
        // complete lines are a running copy's.
        return parse(read_all(file.fd)).complete ? Step::Held : Step::Wait;
    case Flock::Missing:
        file.close();
        return take_over_guarded();
    case Flock::Taken:
        break;
    }
    // Under its flock no other copy takes it over meanwhile, and nobody but
    // its copy removes it; it must still be the file of that name.
    FileId id;
    if (!file_id(file.fd, id) || !named(native_name, id))
        return Step::Again;
    const Holder holder = judge(read_all(file.fd), id, base_name);
    return holder == Holder::Ended ? write_over(file.fd, writable, id) : step_for(holder);
}

DirectoryLock::Step DirectoryLock::settle_new(int made_fd)
{
    OpenFile file(made_fd);
    // The flock before the lines: a copy that finds the file empty and its
    // flock free, where it cannot see this one writing (from another
    // computer), takes it over. Copies looking at it hold it a moment only.
    Flock flock = try_flock(file.fd, LOCK_EX);
    for (int waits = 0; flock == Flock::Held && waits < flock_waits; ++waits) {
        wait_a_step();
        flock = try_flock(file.fd, LOCK_EX);
    }
    if (flock == Flock::Held)
        return Step::Again;
    if (!write_all(file.fd, own_contents)) {
        remove_unwritten(native_name, file.fd);
        return Step::CannotBeMade;
    }
    fd = file.fd;
    file.fd = -1;
    return Step::Taken;
}

DirectoryLock::Step DirectoryLock::take_over_guarded()
{
    // Judged first without the guard, which costs a pause: most locks met
    // here are a running copy's.
    const Seen seen = look_at(native_name, base_name);
    if (seen.holder != Holder::Ended)
        return step_for(seen.holder);
    int guard_fd = -1;
    switch (take_guard(guard_fd)) {
    case Guard::Failed:
        return Step::Held;
    case Guard::Busy:
        return Step::Wait;
    case Guard::Taken:
        break;
    }
    // Under the guard no other copy writes over the lock: judged again, and
    // still the file with the lines judged, it is written over.
    const Seen again = look_at(native_name, base_name);
    Step step = step_for(again.holder);
    if (again.holder == Holder::Ended) {
        bool writable = true;
        OpenFile file(open_existing(native_name, writable));
        FileId id;
        if (file.fd >= 0 && file_id(file.fd, id) && id == again.id && read_all(file.fd) == again.text)
            step = write_over(file.fd, writable, id);
    }
    release(guard_name, guard_fd);
    return step;
}

DirectoryLock::Step DirectoryLock::write_over(int &stale_fd, bool writable, const FileId &stale)
{
    if (!writable) {
        // Another user's, which this one may not write: removed while no
        // other copy may take it over, and made anew.
        remove_if_same(native_name, stale);
        return Step::Again;
    }
    if (::ftruncate(stale_fd, 0) != 0 || !write_all(stale_fd, own_contents))
        return Step::CannotBeMade;
    if (!same_file(native_name, stale_fd))
        return Step::Again;
    fd = stale_fd;
    stale_fd = -1;
    return Step::Taken;
}

DirectoryLock::Guard DirectoryLock::take_guard(int &guard_fd)
{
    for (int tries = 0; tries < 8; ++tries) {
        guard_fd = ::open(guard_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (guard_fd >= 0) {
            if (!write_all(guard_fd, own_contents)) {
                remove_unwritten(guard_name, guard_fd);
                ::close(guard_fd);
                guard_fd = -1;
                return Guard::Failed;
            }
            // A removal of a stale guard that another copy asked for before
            // this one was made may land on it still: held only once it has
            // outlasted that.
            if (still_there(guard_name, guard_fd))
                return Guard::Taken;
            ::close(guard_fd);
            guard_fd = -1;
            return Guard::Busy;
        }
        if (errno != EEXIST)
            return Guard::Failed;
        const Seen seen = look_at(guard_name, guard_base_name);
        if (seen.holder == Holder::Running || seen.holder == Holder::Writing)
            return Guard::Busy;
        if (seen.holder == Holder::Ended)
            remove_if_same(guard_name, seen.id);
    }
    return Guard::Busy;
}

void DirectoryLock::clear_stale_guard()
{
    const Seen seen = look_at(guard_name, guard_base_name);
    if (seen.holder == Holder::Ended)
        remove_if_same(guard_name, seen.id);
}

bool DirectoryLock::remove_if_same(const QByteArray &path, const FileId &file)
{
    if (!named(path, file))
        return false;
    const qint64 start = Clock::monotonic_ms();
    const bool removed = ::unlink(path.constData()) == 0;
    removal_ms = std::max(removal_ms, Clock::monotonic_ms() - start);
    return removed;
}

bool DirectoryLock::still_there(const QByteArray &path, int held_fd) const
{
    QThread::msleep(ulong(std::max(min_pause_ms, 4 * removal_ms)));
    return same_file(path, held_fd);
}

void DirectoryLock::release(const QByteArray &path, int &held_fd) const
{
    if (held_fd < 0)
        return;
    // Never another copy's file, which may stand under the name by now.
    if (same_file(path, held_fd) && read_all(held_fd) == own_contents)
        ::unlink(path.constData());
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
