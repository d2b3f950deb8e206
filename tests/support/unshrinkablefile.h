#pragma once

#include <QByteArray>
#include <QString>

// A file that takes writes and grows but refuses to be shortened (resize
// fails), reached through a symbolic link at path, for as long as the object
// lives. A sealed memory file: no permission trick, so it works as root too.
// Tests QSKIP when ok() is false.
class UnshrinkableFile
{
public:
    UnshrinkableFile(const QString &path, const QByteArray &content);
    ~UnshrinkableFile();
    UnshrinkableFile(const UnshrinkableFile &) = delete;
    UnshrinkableFile &operator=(const UnshrinkableFile &) = delete;

    bool ok() const { return linked; }

private:
    QString path;
    int fd = -1;
    bool linked = false;
};
