/*
 * Draws a histogram into a rectangle that is already the plot area. draw gives both axes their
 * pixel spans from the rectangle, and fit_ranges widens the bottom range to whole bins and counts
 * every series to set the frequency range. The ticks, bars, legend and titles follow, and every
 * offset derives from the tick font's pixel size. draw_bottom_ticks returns the widest value label
 * so that draw_titles can place the bottom title past it. Each series draws with its index and the
 * series count so that the series share each bin side by side.
 */
#include "histogram.h"
#include "histogramseries.h"
#include "interval.h"
#include "linechart.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

QPen chart_pen(const QColor &color, double width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// A bin index that an int holds with room for the label loop's last step.
bool is_bin_index(double bin)
{
    // A NaN bin fails this comparison and is rejected as well.
    return std::abs(bin) < 1e9;
}

} // namespace

// Only the left axis gets a default title; the bottom title stays empty, and so is not drawn,
// until the user sets one.
Histogram::Histogram()
    : font_family(QStringLiteral("Helvetica")),
      tick_font(font_family, 8),
      title_font(font_family, 10),
      label_pen(chart_pen(Qt::black, 0)),
      frame_pen(chart_pen(Qt::black, 1)),
      grid_pen(chart_pen(Qt::lightGray, 0))
{
    left_axis.label = QStringLiteral("Frequency");
}

void Histogram::draw(QPainter *painter, QRect bounds)
{
    // The left axis's origin is the bottom pixel because its direction is -1, so its minimum maps
    // to bounds.bottom() and counts grow upward.
    bottom_axis.origin = bounds.left();
    bottom_axis.length = bounds.width();
    left_axis.origin = bounds.bottom();
    left_axis.length = bounds.height();

    // The frame lies on the plot's edge pixels.
    const QRect frame(bounds.left(), bounds.top(), bounds.width() - 1, bounds.height() - 1);
    // The frame is drawn even when fit_ranges fails, so a chart with an unusable range still shows
    // its outline.
    const bool drawable = fit_ranges();
    painter->setPen(frame_pen);
    painter->drawRect(frame);
    if (!drawable)
        return;

    painter->setFont(tick_font);
    const int widest_bottom_label = draw_bottom_ticks(painter, bounds);
    draw_left_ticks(painter, bounds);

    // Passing the count makes each series take 1/n of every bin's width.
    const int n = series.size();
    for (int k = 0; k < n; ++k)
        series.at(k)->draw(painter, bin_width, k, n);
    draw_legend(painter, bounds);
    draw_titles(painter, bounds, widest_bottom_label);
}

bool Histogram::fit_ranges()
{
    const double w = bin_width;
    // With min 3, max 17 and w 5, first is 0 and last is 4, and the range is widened to [0, 20];
    // include_value only widens.
    const double first = std::floor(bottom_axis.min / w);
    const double last = std::ceil(bottom_axis.max / w);
    if (!(w > 0 && is_bin_index(first) && is_bin_index(last)))
        return false;
    first_bin = int(first);
    last_bin = int(last);
    include_value(bottom_axis.min, bottom_axis.max, first_bin * w);
    include_value(bottom_axis.min, bottom_axis.max, last_bin * w);

    // Resetting to 0..0 on each draw keeps zero in the frequency range, so bars start at the zero
    // line and earlier draws leave no trace.
    left_axis.min = 0;
    left_axis.max = 0;
    for (HistogramSeries *s : series) {
        s->count_bins(w);
        // Only bins 0 to last_bin - 1 that the series actually has feed the frequency range.
        for (int i = 0; i < std::min(last_bin, int(s->counts.size())); ++i)
            include_value(left_axis.min, left_axis.max, s->counts.at(i));
    }
    if (count_step > 0) {
        // The range is rounded outward to whole label steps; a maximum count of 7 with a step of 5
        // becomes 10.
        left_axis.min = std::floor(left_axis.min / count_step) * count_step;
        left_axis.max = std::ceil(left_axis.max / count_step) * count_step;
    }
    return true;
}

// Returns the width of the widest value label, which the bottom title clears.
int Histogram::draw_bottom_ticks(QPainter *painter, QRect bounds)
{
    // c, half the font's pixel size, is the unit gap between the frame, the tick marks and the
    // labels.
    const int c = QFontInfo(painter->font()).pixelSize() / 2;
    const QFontMetrics metrics = painter->fontMetrics();
    const int y2 = bounds.bottom();
    int widest = 0;
    for (int i = first_bin; i <= last_bin; ++i) {
        const int x = bottom_axis.to_pixel(i * bin_width);
        const QString label = QString::number(i * bin_width, 'f', 0);
        widest = std::max(widest, metrics.boundingRect(label).width());
        painter->setPen(label_pen);
        // Turned 90 degrees and right-aligned, each label reads upward and ends 2c below the
        // frame, so it hangs down by its width; that width is why the widest one is returned.
        draw_text(painter, QPointF(x, y2 + 2 * c), label, 90, Qt::AlignRight, Qt::AlignVCenter, false);
        painter->setPen(frame_pen);
        painter->drawLine(QPoint(x, y2), QPoint(x, y2 + c));
    }
    return widest;
}

void Histogram::draw_left_ticks(QPainter *painter, QRect bounds)
{
    const int c = QFontInfo(painter->font()).pixelSize() / 2;
    const int x1 = bounds.left();
    // count_step is tested on every pass, so a step of zero or less draws no labels instead of
    // looping forever.
    for (double v = left_axis.min; count_step > 0 && v <= left_axis.max; v += count_step) {
        const int y = left_axis.to_pixel(v);
        painter->setPen(label_pen);
        // Turned 90 degrees with its bottom at the anchor, each count label reads upward, centred
        // on its tick and ending 2c left of the frame.
        draw_text(painter, QPointF(x1 - 2 * c, y), QString::number(v, 'f', 0), 90, Qt::AlignHCenter,
                  Qt::AlignBottom, false);
        painter->setPen(frame_pen);
        painter->drawLine(QPoint(x1, y), QPoint(x1 - c, y));
    }
}

void Histogram::draw_legend(QPainter *painter, QRect bounds)
{
    const int a = QFontInfo(painter->font()).pixelSize();
    const int c = a / 2;
    const int x1 = bounds.left();
    const int y1 = bounds.top();
    for (int k = 0; k < series.size(); ++k) {
        const HistogramSeries *s = series.at(k);
        // The first box keeps the pen the bars left; later ones the label pen.
        painter->setBrush(s->brush);
        // Legend boxes are one font size square, stacked down from the plot's top-left corner with
        // one row per series.
        painter->drawRect(QRect(QPoint(x1, y1 + a * k), QPoint(x1 + a - 1, y1 + a * k + a - 1)));
        painter->setPen(label_pen);
        draw_text(painter, QPointF(x1 + a, y1 + c + a * k), QStringLiteral(" ") + s->name, 0,
                  Qt::AlignLeft, Qt::AlignVCenter, false);
    }
}

// Titles beyond the tick labels: the left one past the rotated frequency
// labels, the bottom one below the value labels, each a gap of C away.
void Histogram::draw_titles(QPainter *painter, QRect bounds, int widest_bottom_label)
{
    const int a = QFontInfo(painter->font()).pixelSize();
    const int c = a / 2;
    const int h = painter->fontMetrics().height();
    const int x1 = bounds.left();
    const int y1 = bounds.top();
    const int x2 = bounds.right();
    const int y2 = bounds.bottom();
    painter->setPen(label_pen);
    if (!left_axis.label.isEmpty()) {
        // The rotated count labels reach 2c + h left of the frame. Adding a gap of c and half the
        // title's height puts the title's centre at anchor. Subtracting a cancels the font-size
        // offset that draw_title adds back, since the tick font is still set.
        const int anchor = x1 - 3 * c - h - (h - h / 2);
        left_axis.draw_title(painter, anchor - a, y1, x2, y2);
    }
    if (!bottom_axis.label.isEmpty()) {
        // The value labels reach 2c plus the widest label below the frame. A gap of c and half a
        // title height follow, and adding a cancels draw_title's own offset of one font size.
        const int anchor = y2 + 3 * c + widest_bottom_label + (h - h / 2);
        bottom_axis.draw_title(painter, x1, y1, x2, anchor + a);
    }
}
