#pragma once

#include <QDateTime>

// The one source of the current local date-time for the whole application.
// Production reads the system clock; tests pin it and move it forward so that
// hours of a test run in milliseconds.
class Clock
{
public:
    static QDateTime now();

    // Test seams: once set, now() returns the pinned time until reset().
    static void set(const QDateTime &pinned);
    static void advance_ms(qint64 ms);
    static void reset();
    static bool is_pinned();
};
