#include "settings/numberformat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Wide enough for the fixed form of the largest double with a few decimals.
constexpr int buffer_size = 400;

QString to_chars_text(double value, std::chars_format format, int precision)
{
    char buffer[buffer_size];
    const auto result = std::to_chars(buffer, buffer + buffer_size, value, format, precision);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// True when value x 10^decimals lies exactly halfway between two integers:
// with value = odd x 2^e, that is the case exactly when e == -(decimals + 1).
bool is_exact_tie(double value, int decimals)
{
    if (value == 0 || !std::isfinite(value))
        return false;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    while ((mantissa & 1u) == 0) {
        mantissa >>= 1;
        ++exponent;
    }
    return exponent == -(decimals + 1);
}

// Adds one unit in the last place to the digits of a decimal text, carrying
// as far as needed ("9.9" -> "10.0", "-0.12" -> "-0.13").
QString increment_magnitude(QString text)
{
    int i = text.size() - 1;
    for (; i >= 0; --i) {
        const QChar c = text.at(i);
        if (!c.isDigit())
            continue;
        if (c != QLatin1Char('9')) {
            text[i] = QChar(c.unicode() + 1);
            return text;
        }
        text[i] = QLatin1Char('0');
    }
    const int first_digit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    text.insert(first_digit, QLatin1Char('1'));
    return text;
}

} // namespace

QString format_g(double value, int min_width)
{
    return to_chars_text(value, std::chars_format::general, 6).rightJustified(min_width, QLatin1Char(' '));
}

QString format_fixed(double value, int decimals)
{
    if (!is_exact_tie(value, decimals))
        return to_chars_text(value, std::chars_format::fixed, decimals);
    // One more decimal holds the tie exactly and ends in 5; drop it and round
    // the magnitude up.
    QString text = to_chars_text(value, std::chars_format::fixed, decimals + 1);
    text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return increment_magnitude(text);
}
