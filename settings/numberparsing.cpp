#include "settings/numberparsing.h"

#include <charconv>
#include <limits>

int detect_number_base(const QString &text)
{
    if (text.length() < 2 || text.at(0) != QLatin1Char('0'))
        return 10;
    switch (text.at(1).unicode()) {
    case 'b': case 'B': return 2;
    case 'o': case 'O': return 8;
    case 'x': case 'X': return 16;
    default: return 10;
    }
}

namespace {

// Strips a prefix when the base comes from it; false for a base below 2.
bool prepare(QString &text, int &base)
{
    if (base == -1) {
        base = detect_number_base(text);
        if (base != 10)
            text.remove(0, 2);
    }
    return base >= 2;
}

template <typename T>
bool parse_unsigned(QString text, T &target, char base_char)
{
    int base = base_char;
    if (!prepare(text, base))
        return false;
    if (!text.isEmpty() && text.at(0) == QLatin1Char('-'))
        return false;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, base);
    if (!ok || value > std::numeric_limits<T>::max())
        return false;
    target = T(value);
    return true;
}

} // namespace

bool parse_number(QString text, quint8 &target, char base)
{
    return parse_unsigned(text, target, base);
}

bool parse_number(QString text, quint16 &target, char base)
{
    return parse_unsigned(text, target, base);
}

bool parse_number(QString text, qint32 &target, char base_char)
{
    int base = base_char;
    if (!prepare(text, base))
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, base);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return false;
    target = qint32(value);
    return true;
}

bool parse_bool(QString text, bool &out, const QString &true_word, const QString &false_word)
{
    if (text == true_word) {
        out = true;
        return true;
    }
    if (text == false_word) {
        out = false;
        return true;
    }
    return false;
}

bool parse_yes_no(const QString &text, bool &out)
{
    return parse_bool(text, out, QStringLiteral("Yes"), QStringLiteral("No"));
}

QString yes_no_text(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The plain forms the log writers produce take the fast path; anything else
// (surrounding blanks, a leading "+") goes through Qt's C-locale conversion.
bool parse_double(const QStringRef &text, double &target)
{
    char buffer[64];
    const int length = text.size();
    if (length > 0 && length < int(sizeof buffer)) {
        const QChar *chars = text.unicode();
        int i = 0;
        for (; i < length && chars[i].unicode() < 128; ++i)
            buffer[i] = char(chars[i].unicode());
        double value = 0;
        if (i == length) {
            const auto result = std::from_chars(buffer, buffer + length, value);
            if (result.ec == std::errc() && result.ptr == buffer + length) {
                target = value;
                return true;
            }
        }
    }
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (ok)
        target = parsed;
    return ok;
}

bool parse_double(const QString &text, double &target)
{
    return parse_double(QStringRef(&text), target);
}
