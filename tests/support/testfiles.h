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
