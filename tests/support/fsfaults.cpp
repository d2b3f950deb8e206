// File-system faults for tests, told through the environment at each call:
//   BT_FAULT_FLOCK_ERRNO=N          every flock fails with errno N
//   BT_FAULT_CREATE_SUFFIX=TEXT     creating a file whose name ends so fails
//   BT_FAULT_CREATE_ERRNO=N         ... with errno N
//   BT_FAULT_UNLINK_DELAY_MS=N      every removal waits N ms before the file goes
//   BT_FAULT_UNLINK_AFTER_MS=N      ... and N ms after it has gone
// (N may be MIN-MAX: a time drawn anew for each removal.)
// Linked into a test executable its functions stand in for libc's, also for
// Qt's calls; built as a shared library it is preloaded into the application.
// Otherwise every call goes on to the real function.

// Both open and open64 are defined here, so neither may stand for the other.
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

int fault_value(const char *variable)
{
    const char *value = std::getenv(variable);
    return value ? std::atoi(value) : 0;
}

bool creation_fails(const char *path, int flags)
{
    const char *suffix = std::getenv("BT_FAULT_CREATE_SUFFIX");
    if (!(flags & O_CREAT) || !suffix || !*suffix || fault_value("BT_FAULT_CREATE_ERRNO") == 0)
        return false;
    const std::size_t length = std::strlen(path);
    const std::size_t suffix_length = std::strlen(suffix);
    return length >= suffix_length && std::strcmp(path + length - suffix_length, suffix) == 0;
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int open_with(const char *name, const char *path, int flags, va_list arguments)
{
    const bool has_mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = has_mode ? mode_t(va_arg(arguments, int)) : 0;
    if (creation_fails(path, flags)) {
        errno = fault_value("BT_FAULT_CREATE_ERRNO");
        return -1;
    }
    return next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
}

// "N" or "MIN-MAX" ms: N, or a time drawn from the range.
int delay_ms(const char *variable)
{
    const char *value = std::getenv(variable);
    if (!value || !*value)
        return 0;
    char *end = nullptr;
    const long least = std::strtol(value, &end, 10);
    if (*end != '-')
        return int(least);
    const long most = std::strtol(end + 1, nullptr, 10);
    if (most <= least)
        return int(least);
    // Seeded per process, so that copies started at once draw apart.
    static unsigned seed = unsigned(getpid()) * 2654435761u ^ unsigned(clock());
    return int(least + rand_r(&seed) % (most - least + 1));
}

// A removal on a slow share: the name stays until the request has reached
// the server, and the answer takes as long again. errno is left as it was.
void delay(const char *variable)
{
    const int ms = delay_ms(variable);
    if (ms <= 0)
        return;
    const int saved = errno;
    timespec left {ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

template <typename Removal>
int slow_removal(Removal removal)
{
    delay("BT_FAULT_UNLINK_DELAY_MS");
    const int result = removal();
    delay("BT_FAULT_UNLINK_AFTER_MS");
    return result;
}

} // namespace

extern "C" {

int flock(int fd, int operation)
{
    if (const int error = fault_value("BT_FAULT_FLOCK_ERRNO")) {
        errno = error;
        return -1;
    }
    return next<int (*)(int, int)>("flock")(fd, operation);
}

int unlink(const char *path)
{
    return slow_removal([&] { return next<int (*)(const char *)>("unlink")(path); });
}

int unlinkat(int dirfd, const char *path, int flags)
{
    return slow_removal([&] { return next<int (*)(int, const char *, int)>("unlinkat")(dirfd, path, flags); });
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = open_with("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = open_with("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

} // extern "C"
