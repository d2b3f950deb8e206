#pragma once

#include <QDateTime>
#include <limits>

// The one source of time for the whole application: the local date-time for
// what is written or shown, and a monotonic reading for every interval, so
// that a wall clock that is stepped (time synchronisation, a correction by
// hand) changes no amp-hour and no time limit. Production reads the system;
// tests pin both and move them forward so that hours of a test run in
// milliseconds, and can step the wall clock alone.
class Clock
{
public:
    static QDateTime now();
    // Milliseconds on a clock that never goes back and is never set; only
    // differences between two readings mean anything.
    static qint64 monotonic_ms();
    // A monotonic time that no reading gives: "not yet".
    static constexpr qint64 no_time_ms = std::numeric_limits<qint64>::min();

    // Test seams. set() pins the wall clock (the monotonic one is pinned where
    // it stands and is not moved by a later set()); advance_ms() moves both on,
    // step_wall_ms() the wall clock alone. reset() returns to the system.
    static void set(const QDateTime &pinned);
    static void advance_ms(qint64 ms);
    static void step_wall_ms(qint64 ms);
    static void reset();
    static bool is_pinned();
};
