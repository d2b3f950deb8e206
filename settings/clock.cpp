#include "settings/clock.h"

#include <QElapsedTimer>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

namespace {

QDateTime pinned_time;
qint64 pinned_monotonic_ms = 0;
// Added to the system reading so that it goes on from a pinned reading after
// reset() instead of going back.
qint64 monotonic_offset_ms = 0;
bool pinned = false;

qint64 system_monotonic_ms()
{
#ifdef Q_OS_LINUX
    // Unlike CLOCK_MONOTONIC this counts the time the PC is suspended: the
    // tester charges or discharges on meanwhile.
    timespec now {};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

QDateTime Clock::now()
{
    return pinned ? pinned_time : QDateTime::currentDateTime();
}

qint64 Clock::monotonic_ms()
{
    return pinned ? pinned_monotonic_ms : system_monotonic_ms() + monotonic_offset_ms;
}

void Clock::set(const QDateTime &time)
{
    if (!pinned)
        pinned_monotonic_ms = monotonic_ms();
    pinned_time = time;
    pinned = true;
}

void Clock::advance_ms(qint64 ms)
{
    step_wall_ms(ms);
    pinned_monotonic_ms += ms;
}

void Clock::step_wall_ms(qint64 ms)
{
    if (!pinned)
        set(QDateTime::currentDateTime());
    pinned_time = pinned_time.addMSecs(ms);
}

void Clock::reset()
{
    if (pinned)
        monotonic_offset_ms = std::max(monotonic_offset_ms, pinned_monotonic_ms - system_monotonic_ms());
    pinned = false;
    pinned_time = QDateTime();
}

bool Clock::is_pinned()
{
    return pinned;
}
