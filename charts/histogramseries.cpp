/*
 * Counts a series' raw values into bins from 0 up to its value axis's maximum and draws every
 * non-empty bin as one column of a bar group. count_bins must run before draw, because draw reads
 * the counts. draw also maps through both axes' current pixel maps, so the axes need their ranges
 * and spans set first.
 */
#include "histogramseries.h"
#include "axis.h"

#include <QPainter>
#include <QRect>
#include <cmath>
#include <limits>

void HistogramSeries::count_bins(double bin_width)
{
    counts.clear();
    // With a maximum of 17 and a width of 5, ceil(3.4) gives 4 bins covering [0, 20). A maximum of
    // zero or less, or NaN, leaves counts empty.
    const double bins = std::ceil(x_axis->max / bin_width);
    if (!(bins > 0 && bins <= std::numeric_limits<int>::max()))
        return;
    counts.reserve(int(bins));
    for (int i = 0; i < int(bins); ++i)
        counts.append(0);
    for (const double value : values) {
        // floor, not truncation: a value just below 0 lies in no bin.
        const double bin = std::floor(value / bin_width);
        // Values at or past the last edge, and NaN, whose comparisons are false, fall outside
        // every bin.
        if (bin >= 0 && bin < counts.size())
            ++counts[int(bin)];
    }
}

void HistogramSeries::draw(QPainter *painter, double bin_width, int index, int count) const
{
    painter->setPen(pen);
    painter->setBrush(brush);
    const Axis::PixelMap x = x_axis->pixel_map();
    const Axis::PixelMap y = y_axis->pixel_map();
    // Column 1 of 3 spans from 1/3 to 2/3 of each bin.
    const double left = double(index) / count;
    const double right = double(index + 1) / count;
    for (int i = 0; i < counts.size(); ++i) {
        const int c = counts.at(i);
        if (c == 0)
            continue;
        // The -1 on the right and bottom corners keeps neighbouring bars and the zero line from
        // sharing an edge pixel.
        painter->drawRect(QRect(QPoint(x(bin_width * (i + left)), y(c)),
                                QPoint(x(bin_width * (i + right)) - 1, y(0) - 1)));
    }
}
