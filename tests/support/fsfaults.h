#pragma once

#include <QtTest>
#include <cerrno>

// The tests that link fsfaults.cpp make every flock of the process fail by
// setting BT_FAULT_FLOCK_ERRNO (see there).

// One row for each error with which flock says that the file system gives
// no locks (as some network shares do), in the int column "flock_error".
inline void add_no_lock_rows()
{
    QTest::addColumn<int>("flock_error");
    QTest::newRow("ENOLCK") << ENOLCK;
    QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP;
    QTest::newRow("EINVAL") << EINVAL;
}
