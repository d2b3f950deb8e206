#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for fixtures: bytes in, bytes out, no text conversion.
bool write_test_file(const QString &path, const QByteArray &content);
// "<missing>" when the file cannot be opened.
QByteArray test_file_content(const QString &path);
