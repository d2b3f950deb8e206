#pragma once

#include <QString>

// Makes a file or directory read-only, as QFileInfo::isWritable sees it, for
// as long as the object lives. Permission bits do not stop root, so as root
// the path gets the immutable attribute (chattr +i; needs an ext4-like file
// system and CAP_LINUX_IMMUTABLE), which stops every write and makes
// access(W_OK) fail; otherwise the write bits are cleared. Tests QSKIP when
// ok() is false.
class ReadOnlyPath
{
public:
    explicit ReadOnlyPath(const QString &path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath &) = delete;
    ReadOnlyPath &operator=(const ReadOnlyPath &) = delete;

    bool ok() const { return applied; }

private:
    bool set_immutable(bool on);
    void restore();

    QString path;
    bool as_root = false;
    bool applied = false;
    int saved_permissions = 0;
};
