#include "unshrinkablefile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

UnshrinkableFile::UnshrinkableFile(const QString &path, const QByteArray &content) : path(path)
{
    fd = ::memfd_create("unshrinkable", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size()
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) != 0)
        return;
    // Opened by this name, the link gives a description of its own, as a
    // file on disk does.
    linked = QFile::link(QStringLiteral("/proc/self/fd/%1").arg(fd), path);
}

UnshrinkableFile::~UnshrinkableFile()
{
    if (linked)
        QFile::remove(path);
    if (fd >= 0)
        ::close(fd);
}
