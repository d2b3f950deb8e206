#include "rawpty.h"

#include <QFile>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

bool open_raw_pty(int &master_fd, int &slave_fd, QString &slave_path)
{
    char name[256] = {};
    // cfmakeraw sets only some of the flags: the rest start at zero, not at
    // whatever the stack held.
    termios raw {};
    cfmakeraw(&raw);
    if (openpty(&master_fd, &slave_fd, name, &raw, nullptr) != 0) {
        master_fd = slave_fd = -1;
        return false;
    }
    slave_path = QString::fromLocal8Bit(name);
    fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyLink::make(const QString &device)
{
    link.clear();
    const QString path = dir.filePath(QStringLiteral("tty"));
    if (dir.isValid() && QFile::link(device, path))
        link = path;
}

void PtyLink::remove()
{
    if (!link.isEmpty())
        QFile::remove(link);
}
