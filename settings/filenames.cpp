#include "settings/filenames.h"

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
