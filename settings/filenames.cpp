#include "settings/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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

// Where a file that does not exist (yet) would be: its folder's real path
// when the folder exists, else the clean absolute path.
QString real_location(const QFileInfo &file)
{
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(file.absoluteFilePath());
    return QDir(folder).filePath(file.fileName());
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

bool same_file(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() != second.exists())
        return false;
    if (first.exists()) {
#ifdef Q_OS_UNIX
        // The device and inode name the file itself, also behind a bind
        // mount, where even the real paths differ.
        struct stat first_stat;
        struct stat second_stat;
        if (::stat(QFile::encodeName(a).constData(), &first_stat) == 0
            && ::stat(QFile::encodeName(b).constData(), &second_stat) == 0)
            return first_stat.st_dev == second_stat.st_dev && first_stat.st_ino == second_stat.st_ino;
#endif
        return first.canonicalFilePath() == second.canonicalFilePath();
    }
    return real_location(first) == real_location(second);
}
