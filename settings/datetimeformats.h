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

// A timestamp of a log as local time. Text and format are brought to one
// length first: milliseconds appended read as the whole second, a text that
// stops after the minutes reads with the format cut alike. Invalid for an
// empty text or an impossible date or time.
QDateTime timestamp_from_text(QString text);

// The local date-time that the wall clock shows as date and time. A time that
// the local clock skips (the hour put forward in spring: a log written in
// another zone, or by a clock that did not switch) is the nearest time it
// does show. Invalid for an invalid date or time.
QDateTime local_date_time(const QDate &date, const QTime &time);
