#include "settings/clock.h"

namespace {
QDateTime pinned_time;
bool pinned = false;
}

QDateTime Clock::now()
{
    return pinned ? pinned_time : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime &time)
{
    pinned_time = time;
    pinned = true;
}

void Clock::advance_ms(qint64 ms)
{
    if (!pinned)
        set(QDateTime::currentDateTime());
    pinned_time = pinned_time.addMSecs(ms);
}

void Clock::reset()
{
    pinned = false;
    pinned_time = QDateTime();
}

bool Clock::is_pinned()
{
    return pinned;
}
