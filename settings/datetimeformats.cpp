#include "settings/datetimeformats.h"

#include <QLocale>

const QString date_time_format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString date_time_format_ms = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
const QString date_format = QStringLiteral("yyyy-MM-dd");

QString timestamp_text(const QDateTime &time)
{
    return QLocale::c().toString(time, date_time_format);
}
