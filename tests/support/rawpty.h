#pragma once

#include <QString>
#include <QTemporaryDir>

// Opens a pseudo-terminal in raw mode with a non-blocking master, for a
// simulated device whose slave the code under test opens as a serial port.
// False, both descriptors -1, when none can be had.
bool open_raw_pty(int &master_fd, int &slave_fd, QString &slave_path);

// A name for a pty's slave that no other process shares: a symbolic link in
// a temporary folder of its own. QSerialPort names its lock file (in
// /var/lock) after the path it opens, and a /dev/pts number goes to another
// process as soon as its terminal closes: opened by that number, a port of
// one test program could meet the lock file, or a reopen, of another.
class PtyLink
{
public:
    // Makes the link to device; empty path() when it cannot.
    void make(const QString &device);
    QString path() const { return link; }
    // The terminal is gone: so is its name, and a reopen finds nothing.
    void remove();

private:
    QTemporaryDir dir;
    QString link;
};
