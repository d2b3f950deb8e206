#pragma once

#include <QString>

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

    int to_pixel(double value) const;
    double pixel_to_value(int pixel) const;

    int tick_label_width(const QFontMetrics &metrics) const;
    void draw_title(QPainter *painter, int x1, int y1, int x2, int y2) const;

private:
    void make_scalable();
};
