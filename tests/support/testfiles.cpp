/*
 * File fixtures for tests, read and written as raw bytes, plus two ways to stop a file taking
 * writes in data-driven tests.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

bool write_test_file(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray test_file_content(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QStringList test_file_lines(const QString &path)
{
    QStringList lines = QString::fromUtf8(test_file_content(path)).split(QLatin1Char('\n'));
    // A final line feed leaves an empty last piece, which is dropped: "a\nb\n" gives two lines. A
    // missing file gives the single line <missing>.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void add_unwritable_file_rows()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("file replaced by a folder") << "file replaced by a folder";
    QTest::newRow("folder gone") << "folder gone";
}

bool make_file_unwritable(const QString &path, const QString &failure)
{
    if (failure == QLatin1String("file replaced by a folder"))
        return QFile::remove(path) && QDir().mkpath(path);
    if (failure == QLatin1String("folder gone"))
        return QDir(QFileInfo(path).absolutePath()).removeRecursively();
    return false;
}
