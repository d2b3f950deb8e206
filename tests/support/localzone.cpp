/*
 * Sets TZ for the object's lifetime and calls tzset so C time functions follow; the destructor
 * restores or unsets the previous value.
 */
#include "localzone.h"

#include <QTimeZone>
#include <ctime>

LocalZone::LocalZone(const QByteArray &zone)
{
    // An invalid zone leaves TZ untouched.
    if (!QTimeZone(zone).isValid())
        return;
    had_zone = qEnvironmentVariableIsSet("TZ");
    saved_zone = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    applied = true;
}

LocalZone::~LocalZone()
{
    if (!applied)
        return;
    if (had_zone)
        qputenv("TZ", saved_zone);
    else
        qunsetenv("TZ");
    tzset();
}
