#pragma once

#include <QDateTime>
#include <QString>

// The one form of every timestamp the application writes to or reads from
// files, and of the date in the PDF report (local time).
extern const QString date_time_format;     // "yyyy-MM-dd hh:mm:ss"
extern const QString date_time_format_ms;  // "yyyy-MM-dd hh:mm:ss.zzz"
extern const QString date_format;          // "yyyy-MM-dd"

// The time in date_time_format, with ASCII digits whatever the locale.
QString timestamp_text(const QDateTime &time);
