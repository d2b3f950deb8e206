#include "settings/numberparsing.h"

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
