/*
 * Starts each Interval empty as (+inf, -inf) and grows it through include_value; adding another
 * interval adds its two ends.
 */
#include "interval.h"

#include <limits>

Interval::Interval()
    : lo(std::numeric_limits<double>::infinity()),
      hi(-std::numeric_limits<double>::infinity())
{
}

void Interval::add(double value)
{
    include_value(lo, hi, value);
}

void Interval::add(const Interval &other)
{
    add(other.lo);
    add(other.hi);
}
