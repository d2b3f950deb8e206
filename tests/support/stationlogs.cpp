/*
 * Log helpers for tests: reopen a station's logs on empty files, read a file whole, and build the
 * expected version line.
 */
#include "stationlogs.h"

#include "settings/buildinfo.h"
#include "station/teststation.h"

#include <QFile>

bool open_fresh_logs(TestStation &station, const QString &data_path, const QString &event_path)
{
    // Old handles are closed and the files deleted, so both logs start empty; new QFile pointers
    // are stored in the station.
    station.close_log_files();
    QFile::remove(data_path);
    QFile::remove(event_path);
    station.data_log = new QFile(data_path);
    station.event_log = new QFile(event_path);
    return station.data_log->open(QIODevice::ReadWrite | QIODevice::Text)
           && station.event_log->open(QIODevice::Append | QIODevice::Text);
}

QByteArray file_contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString software_version_line()
{
    return QStringLiteral("Software Version:            %1, %2\n").arg(build_id, build_date);
}
