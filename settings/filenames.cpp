#include "settings/filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QSet<QChar> &forbidden_chars()
{
    static const QSet<QChar> set{QLatin1Char('<'), QLatin1Char('>'), QLatin1Char(':'),
                                 QLatin1Char('"'), QLatin1Char('/'), QLatin1Char('\\'),
                                 QLatin1Char('|'), QLatin1Char('?'), QLatin1Char('*')};
    return set;
}

bool is_edge_char(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(' ');
}

} // namespace

bool has_forbidden_filename_chars(const QString &text)
{
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        if (unit < 32 || unit >= 256 || forbidden_chars().contains(c))
            return true;
    }
    return false;
}

bool is_valid_filename_part(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (is_edge_char(text.front()) || is_edge_char(text.back()))
        return false;
    return !has_forbidden_filename_chars(text);
}

QString file_base_name(const QString &directory, const QString &profile_name,
                       const QString &serial_number)
{
    // The two parts come from typed text and from loaded logs: whatever they
    // hold, the files may only ever land in the directory itself.
    if (!is_valid_filename_part(profile_name) || !is_valid_filename_part(serial_number))
        return QString();
    const QDir dir(directory);
    const QString base = dir.filePath(profile_name + QLatin1Char('_') + serial_number);
    if (QDir::cleanPath(QFileInfo(base).absolutePath()) != QDir::cleanPath(dir.absolutePath()))
        return QString();
    return base;
}

QString comparable_path(const QString &file_name)
{
    return QDir::cleanPath(QFileInfo(file_name).absoluteFilePath());
}
