#pragma once

// Widens the closed range [lo, hi] to include value. The two tests are made
// independently, so the first value added to an empty range (+inf, -inf)
// makes it [value, value].
inline void include_value(double &lo, double &hi, double value)
{
    if (value < lo)
        lo = value;
    if (value > hi)
        hi = value;
}

// A closed range of doubles that starts empty and grows to include values.
class Interval
{
public:
    Interval();

    void add(double value);
    void add(const Interval &other);

    double min() const { return lo; }
    double max() const { return hi; }

private:
    double lo;
    double hi;
};
