#pragma once

#include <QByteArray>
#include <QString>

class TestStation;

// Gives the station a new, empty data log and event log at the two paths,
// opened the way a starting test opens them (data log for reading and
// writing, event log for appending, both in text mode). False when either
// cannot be opened.
bool open_fresh_logs(TestStation &station, const QString &data_path, const QString &event_path);

// What is on disk at path (read through a handle of its own), or empty.
QByteArray file_contents(const QString &path);

// The data log's "Software Version" line as this build writes it, newline
// included.
QString software_version_line();
