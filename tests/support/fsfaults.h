#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QtTest>
#include <cerrno>

// The switches of the faults in fsfaults.cpp, for the tests that link it (and
// for the application it is preloaded into): set, they hold until cleared.
constexpr const char *flock_errno_variable = "BT_FAULT_FLOCK_ERRNO";
// How long each removal of a file takes, in ms, as on a slow network share:
// "N", or "MIN-MAX" for a time drawn anew for each removal. The first is
// waited before the file goes, the second after it has gone (the answer
// travelling back).
constexpr const char *unlink_delay_variable = "BT_FAULT_UNLINK_DELAY_MS";
constexpr const char *unlink_after_variable = "BT_FAULT_UNLINK_AFTER_MS";

// The faults a copy of the program is started with.
struct FileSystemFaults
{
    // Every flock fails with it; 0: the real flock.
    int flock_error = 0;
    // Removals: the times before and after the file goes, as above; empty:
    // as fast as they go.
    QByteArray removal_before;
    QByteArray removal_after;

    // Only flock failing with the error (0: none).
    static FileSystemFaults flock_failing(int error)
    {
        FileSystemFaults faults;
        faults.flock_error = error;
        return faults;
    }
    bool any() const { return flock_error != 0 || !removal_before.isEmpty() || !removal_after.isEmpty(); }
    void insert_into(QProcessEnvironment &environment) const
    {
        environment.insert(QLatin1String(flock_errno_variable), QString::number(flock_error));
        environment.insert(QLatin1String(unlink_delay_variable), QString::fromLatin1(removal_before));
        environment.insert(QLatin1String(unlink_after_variable), QString::fromLatin1(removal_after));
    }
};

// Every flock fails with the errno from now on; 0 gives the real flock back.
inline void set_flock_error(int error)
{
    if (error != 0)
        qputenv(flock_errno_variable, QByteArray::number(error));
    else
        qunsetenv(flock_errno_variable);
}

// Creating a file whose name ends with the suffix fails with the errno.
inline void fail_creating(const QByteArray &suffix, int error)
{
    qputenv("BT_FAULT_CREATE_SUFFIX", suffix);
    qputenv("BT_FAULT_CREATE_ERRNO", QByteArray::number(error));
}

inline void clear_file_system_faults()
{
    qunsetenv(flock_errno_variable);
    qunsetenv(unlink_delay_variable);
    qunsetenv(unlink_after_variable);
    qunsetenv("BT_FAULT_CREATE_SUFFIX");
    qunsetenv("BT_FAULT_CREATE_ERRNO");
}

// One row for each error with which flock says that the file system gives
// no locks (as some network shares do), in the int column "flock_error".
inline void add_no_lock_rows()
{
    QTest::addColumn<int>("flock_error");
    QTest::newRow("ENOLCK") << ENOLCK;
    QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP;
    QTest::newRow("EINVAL") << EINVAL;
}

// The rows "file-system locks" (0, the real flock) and "no file-system
// locks" (ENOLCK), in the int column "flock_error".
inline void add_lock_rows()
{
    QTest::addColumn<int>("flock_error");
    QTest::newRow("file-system locks") << 0;
    QTest::newRow("no file-system locks") << ENOLCK;
}
