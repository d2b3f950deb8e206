#pragma once

#include <QByteArray>
#include <QtGlobal>

// Which processes of this computer hold a file open, as /proc shows them
// (Linux): what tells a running copy from a number reused by another program,
// and a copy still making a file from one cut off before it wrote a word.
// A file is known by its device and inode, so that another file that has
// taken its name since is not mistaken for it.

struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;
    // The owner's user id, which makers of the file have.
    quint64 owner = 0;

    bool operator==(const FileId &other) const { return device == other.device && inode == other.inode; }
    bool operator!=(const FileId &other) const { return !(*this == other); }
};

// The file behind an open descriptor; false when it cannot be looked at.
bool file_id(int fd, FileId &id);
// The file that the path leads to now; false when there is none.
bool file_id(const QByteArray &path, FileId &id);

enum class Holding {
    Holds,
    DoesNotHold,  // also when the process is gone
    Hidden,       // this user may not look at its files
};

// Whether the process holds the file open, for writing only when
// writers_only. file_name is the file's own name (without its folder): only
// open files of that name are looked at more closely.
Holding process_holds(qint64 pid, const FileId &file, const QByteArray &file_name, bool writers_only);

// Whether the number is a running program's: not when nobody has it, when it
// is ending or has ended and waits to be collected, or when it is a kernel
// thread. What cannot be read counts as a program.
bool runs_a_program(qint64 pid);

// Whether a process other than this one holds the file open for writing, or
// is one of the file owner's that this user may not look at.
bool another_process_writes(const FileId &file, const QByteArray &file_name);
