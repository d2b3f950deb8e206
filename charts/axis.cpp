#include "axis.h"
#include "interval.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <limits>

Axis::Axis(Position position)
    : position(position),
      min(std::numeric_limits<double>::infinity()),
      max(-std::numeric_limits<double>::infinity()),
      include_min(std::numeric_limits<double>::infinity()),
      include_max(-std::numeric_limits<double>::infinity()),
      direction(position == Left || position == Right ? -1 : 1)
{
}

// The tick choice divides by the range's width: a range that is empty, has an
// infinite end or has no width becomes one unit wide around its finite part,
// so that such a chart still draws.
void Axis::make_scalable()
{
    if (!std::isfinite(min))
        min = std::isfinite(max) ? max : 0.0;
    if (!std::isfinite(max))
        max = min;
    if (!std::isfinite(max - min))
        max = min;
    if (max > min)
        return;
    const double middle = min / 2 + max / 2;
    // Half a unit, or more where half a unit is lost in the value's precision.
    const double half = std::max(0.5, std::abs(middle) * 1e-9);
    min = middle - half;
    max = middle + half;
}

void Axis::choose_ticks(double pixel_spacing)
{
    make_scalable();
    // A plot squeezed to nothing still gets a sound step from one pixel.
    const int pixels = std::max(length, 1);
    double d = pixel_spacing / (pixels / (max - min));
    if (!(d > 0) || !std::isfinite(d))
        d = max - min; // no usable spacing: one step across the range
    const int e = int(std::floor(std::log10(d)));
    const double m = std::trunc(d / std::pow(10.0, e));
    const double multiplier = m > 5 ? 10 : m > 2 ? 5 : 2;
    step = std::pow(10.0, e) * multiplier;
    decimals = e < 0 ? -e : 0;
    include_value(min, max, std::floor(min / step) * step);
    include_value(min, max, std::ceil(max / step) * step);
}

int Axis::tick_span() const
{
    const double span = std::round(max / step) - std::round(min / step);
    return std::isfinite(span) ? int(span) : 0;
}

void Axis::align_tick_counts(Axis *a, Axis *b)
{
    const int na = a->tick_span();
    const int nb = b->tick_span();
    if (na < nb)
        include_value(a->min, a->max, a->min + nb * a->step);
    else if (nb < na)
        include_value(b->min, b->max, b->min + na * b->step);
}

double Axis::pixel_to_value(int pixel) const
{
    const double scale = length / (max - min);
    if (scale == 0 || !std::isfinite(scale))
        return min;
    return min + ((qint64(pixel) - origin) * direction) / scale;
}

int Axis::tick_label_width(const QFontMetrics &metrics) const
{
    if (!used)
        return 0;
    return metrics.horizontalAdvance(QString::number(max, 'f', decimals));
}

void Axis::draw_title(QPainter *painter, int x1, int y1, int x2, int y2) const
{
    const int w = QFontInfo(painter->font()).pixelSize();
    int x = 0;
    int y = 0;
    int angle = 0;
    switch (position) {
    case Top:
        x = (x1 + x2) / 2;
        y = y1 + w;
        break;
    case Bottom:
        x = (x1 + x2) / 2;
        y = y2 - w;
        break;
    case Left:
        x = x1 + w;
        y = (y1 + y2) / 2;
        angle = 90;
        break;
    case Right:
        x = x2 - w;
        y = (y1 + y2) / 2;
        angle = 90;
        break;
    }
    painter->save();
    painter->translate(x, y);
    painter->rotate(-angle);
    const QRect box = painter->fontMetrics().boundingRect(label);
    const int h = box.height();
    painter->drawText(QPoint(-(box.width() / 2), (h - h / 2) - box.bottom()), label);
    painter->restore();
}
