/*
 * Makes a path read-only for the object's lifetime: as root with the immutable attribute,
 * otherwise by clearing the write bits. It then checks the result through QFileInfo. restore
 * undoes whichever was applied, at most once.
 */
#include "readonlypath.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

ReadOnlyPath::ReadOnlyPath(const QString &path) : path(path), as_root(::geteuid() == 0)
{
    if (as_root) {
        if (!set_immutable(true))
            return;
    } else {
        saved_permissions = int(QFile::permissions(path));
        const QFileDevice::Permissions write_bits = QFileDevice::WriteOwner | QFileDevice::WriteUser
            | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!QFile::setPermissions(path, QFileDevice::Permissions(saved_permissions) & ~write_bits))
            return;
    }
    applied = true;
    // applied is already set here, so the restore below has something to undo and ok() then
    // reports false.
    if (QFileInfo(path).isWritable()) {
        // The file system ignored it.
        restore();
    }
}

ReadOnlyPath::~ReadOnlyPath()
{
    restore();
}

void ReadOnlyPath::restore()
{
    if (!applied)
        return;
    if (as_root)
        set_immutable(false);
    else
        QFile::setPermissions(path, QFileDevice::Permissions(saved_permissions));
    applied = false;
}

bool ReadOnlyPath::set_immutable(bool on)
{
    // A read-only descriptor is enough for the flag ioctls, so directories work as well as files.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read, changed in one bit and written back, so the path's other attributes
        // are kept.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
