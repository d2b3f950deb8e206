#pragma once

#include <QByteArray>
#include <QtTest>
#include <cerrno>

// The switches of the faults in fsfaults.cpp, for the tests that link it (and
// for the application it is preloaded into): set, they hold until cleared.
constexpr const char *flock_errno_variable = "BT_FAULT_FLOCK_ERRNO";
constexpr const char *unlink_delay_variable = "BT_FAULT_UNLINK_DELAY_MS";

// Every flock fails with the errno from now on; 0 gives the real flock back.
inline void set_flock_error(int error)
{
    if (error != 0)
        qputenv(flock_errno_variable, QByteArray::number(error));
    else
        qunsetenv(flock_errno_variable);
}

// Every removal of a file takes this long first, as on a slow network share;
// 0 gives the real speed back.
inline void set_unlink_delay(int ms)
{
    if (ms != 0)
        qputenv(unlink_delay_variable, QByteArray::number(ms));
    else
        qunsetenv(unlink_delay_variable);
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
