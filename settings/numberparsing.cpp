#include "settings/numberparsing.h"

#include <charconv>
#include <cmath>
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
bool parse_unsigned(QString text, T &target, int base)
{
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

bool parse_number(QString text, quint8 &target, int base)
{
    return parse_unsigned(text, target, base);
}

bool parse_number(QString text, quint16 &target, int base)
{
    return parse_unsigned(text, target, base);
}

bool parse_number(QString text, qint32 &target, int base)
{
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

namespace {

// The plain decimals the writers write ("-12.345", at most 15 digits): the
// mantissa and the power of ten are both exact, so the one division rounds as
// the full conversion would. Returns where the number ends, or null when the
// text at p does not begin with such a number.
const QChar *read_plain_decimal(const QChar *p, const QChar *end, double &value)
{
    static constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int max_digits = 15;  // below 2^53
    const bool negative = p < end && *p == QLatin1Char('-');
    if (negative)
        ++p;
    quint64 mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool in_fraction = false;
    for (; p < end; ++p) {
        const ushort c = p->unicode();
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + (c - '0');
            ++digits;
            decimals += in_fraction;
        } else if (c == '.' && !in_fraction) {
            in_fraction = true;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > max_digits)
        return nullptr;
    const double magnitude = double(mantissa) / powers_of_ten[decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

// Any decimal form of the C locale: the plain one first, then the standard
// conversion, then Qt's (surrounding blanks, a leading "+"). "nan", "inf" and
// numbers beyond the double range are no numbers: a limit or a reading that
// held one would compare false with everything.
bool read_decimal(const QStringRef &text, double &value)
{
    const QChar *const begin = text.unicode();
    const QChar *const end = begin + text.size();
    const QChar *const stop = read_plain_decimal(begin, end, value);
    if (stop && stop == end)
        return true;
    char buffer[64];
    const int length = text.size();
    if (length > 0 && length < int(sizeof buffer)) {
        int i = 0;
        for (; i < length && begin[i].unicode() < 128; ++i)
            buffer[i] = char(begin[i].unicode());
        if (i == length) {
            const auto result = std::from_chars(buffer, buffer + length, value);
            if (result.ec == std::errc() && result.ptr == buffer + length)
                return std::isfinite(value);
        }
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

bool parse_double(const QStringRef &text, double &target)
{
    double value = 0;
    if (!read_decimal(text, value))
        return false;
    target = value;
    return true;
}

bool parse_double(const QString &text, double &target)
{
    return parse_double(QStringRef(&text), target);
}

int parse_plain_decimals(const QString &line, QChar separator, double *values, int max_values)
{
    const QChar *p = line.constData();
    const QChar *const end = p + line.size();
    int count = 0;
    for (;;) {
        double value = 0;
        p = read_plain_decimal(p, end, value);
        if (!p)
            return -1;
        if (count < max_values)
            values[count] = value;
        ++count;
        if (p == end)
            return count;
        if (*p != separator)
            return -1;
        ++p;
    }
}
