#include "settings/datetimeformats.h"

#include <QLocale>

const QString date_time_format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString date_time_format_ms = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
const QString date_format = QStringLiteral("yyyy-MM-dd");

QString timestamp_text(const QDateTime &time)
{
    return QLocale::c().toString(time, date_time_format);
}

QDateTime timestamp_from_text(QString text)
{
    // Qt would make an empty text 1900-01-01.
    if (text.isEmpty())
        return QDateTime();
    QString format = date_time_format;
    if (text.size() < format.size())
        format.truncate(text.size());
    else
        text.truncate(format.size());
    const QDateTime local = QLocale::c().toDateTime(text, format);
    if (local.isValid())
        return local;
    // Refused as local time, perhaps only because the local clock skipped it:
    // read the wall-clock reading as UTC, where no time is skipped.
    const QDateTime wall = QLocale::c().toDateTime(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"));
    return wall.isValid() ? local_date_time(wall.date(), wall.time()) : QDateTime();
}

QDateTime local_date_time(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;

    // In a gap: the offsets from UTC on either side of it, and the instant of
    // the change between them, found by halving (to the second).
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const auto offset_at = [](qint64 instant) {
        return QDateTime::fromSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc();
    };
    const int before = offset_at(wall - 86400);
    const int after = offset_at(wall + 86400);
    if (after <= before)
        return local;
    qint64 low = wall - after;  // still on the offset before the change
    qint64 high = wall - before;  // already on the offset after it
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        (offset_at(middle) == after ? high : low) = middle;
    }
    // The last second shown before the gap and the first one after it; at
    // equal distance the later one.
    const qint64 last_before = low + before;
    const qint64 first_after = high + after;
    const qint64 instant = wall - last_before < first_after - wall ? low : high;
    return QDateTime::fromSecsSinceEpoch(instant, Qt::LocalTime).addMSecs(time.msec());
}
