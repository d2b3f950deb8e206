#pragma once

#include <QString>

// Numbers in files, messages and event-log reasons. Both forms write a full
// stop as the decimal separator and no digit grouping, whatever the locale.

// C's "%g": 6 significant digits, trailing zeros dropped, exponent form below
// 1e-4 and from 1e6 on. Padded on the left with blanks to min_width.
QString format_g(double value, int min_width = 0);

// Exactly `decimals` digits after the point, rounded from the exact binary
// value; a value exactly halfway is rounded away from zero (12.25 -> 12.3).
QString format_fixed(double value, int decimals);
