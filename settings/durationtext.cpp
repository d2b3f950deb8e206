/*
 * Writes seconds as days, zero-padded hours, minutes and seconds, leaving out leading parts that
 * are 0.
 */
#include "settings/durationtext.h"

QString format_duration(qint64 seconds)
{
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 secs = seconds % 60;
    const auto two_digits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text;
    if (days != 0)
        text += QStringLiteral("%1d ").arg(days);
    // Once a larger part is shown, every smaller one follows even when 0: 90061 gives 1 day, 1
    // hour, 1 minute, 1 second, so "1d 01h 01m 01s", and 65 gives "01m 05s".
    if (days != 0 || hours != 0)
        text += two_digits(hours) + QStringLiteral("h ");
    if (days != 0 || hours != 0 || minutes != 0)
        text += two_digits(minutes) + QStringLiteral("m ");
    return text + two_digits(secs) + QStringLiteral("s");
}
