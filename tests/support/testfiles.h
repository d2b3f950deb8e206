#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whole-file helpers for fixtures: bytes in, bytes out, no text conversion.
bool write_test_file(const QString &path, const QByteArray &content);
// "<missing>" when the file cannot be opened.
QByteArray test_file_content(const QString &path);
// The file's lines as UTF-8 text, without their line feeds.
QStringList test_file_lines(const QString &path);

// Two ways a file stops taking writes that need no permission trick, so they
// work as root too: "file replaced by a folder" and "folder gone". The rows go
// into the current _data() table, in a QString column "failure".
void add_unwritable_file_rows();
// Does to the existing file at path what the row names; false when it could
// not.
bool make_file_unwritable(const QString &path, const QString &failure);
