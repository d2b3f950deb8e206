#pragma once

#include <QString>
#include <algorithm>
#include <cmath>

class QFontMetrics;
class QPainter;

// One side of a chart: the range of values shown there, the range that must
// always be shown, the pixel span the plot gives it and the tick step chosen
// for the current size.
class Axis
{
public:
    enum Position { Top = 0, Bottom = 1, Left = 2, Right = 3 };

    explicit Axis(Position position);

    bool used = false;
    int origin = 0;
    int length = 0;
    double step = 0;
    int position;
    QString label;
    int decimals = 0;
    double min;
    double max;
    double include_min;
    double include_max;
    int direction;

    void choose_ticks(double pixel_spacing);
    int tick_span() const;
    static void align_tick_counts(Axis *a, Axis *b);

    // to_pixel with its scale worked out once, for mapping many values. The
    // direction is folded into the scale: negating a factor of a product is
    // exact, so the pixels are the same.
    struct PixelMap
    {
        double scale;
        double min;
        double origin;
        int operator()(double value) const;
    };
    PixelMap pixel_map() const;

    int to_pixel(double value) const { return pixel_map()(value); }
    double pixel_to_value(int pixel) const;

    int tick_label_width(const QFontMetrics &metrics) const;
    void draw_title(QPainter *painter, int x1, int y1, int x2, int y2) const;

private:
    void make_scalable();
};

inline Axis::PixelMap Axis::pixel_map() const
{
    return PixelMap{(length / (max - min)) * direction, min, double(origin)};
}

inline int Axis::PixelMap::operator()(double value) const
{
    // Pixels further out than this lie far beyond any device; holding them
    // there keeps the truncation to int defined and leaves room for the sums
    // that callers form from pixels (ellipse boxes, squared distances). A
    // value that is not a number (or no scale yet) gives the origin. Written
    // without branches, so that loops over many values vectorise.
    constexpr double limit = 1 << 30;
    const double pixel = scale * (value - min) + origin;
    const double held = std::min(std::max(pixel, -limit), limit);
    return pixel == pixel ? int(held) : int(origin);
}
