#pragma once

#include <QBrush>
#include <QList>
#include <QPen>
#include <QString>

class Axis;
class QPainter;

// One set of raw values of a histogram, counted into bins of a fixed width
// along its value axis and drawn as one column of each bin. The axes belong
// to the chart.
class HistogramSeries
{
public:
    Axis *y_axis = nullptr;  // frequency
    Axis *x_axis = nullptr;  // value
    QPen pen;                // bar and legend-box outline
    QBrush brush;            // bar and legend-box fill
    QString name;
    QList<double> values;
    QList<int> counts;       // one per bin, rebuilt by count_bins

    // One bin per bin_width up to the value axis's maximum; bin i holds the
    // values from i x bin_width up to (not including) the next edge. Values
    // below 0 or beyond the last bin are not counted.
    void count_bins(double bin_width);
    // The bars of column index of count in every bin with a non-zero count.
    void draw(QPainter *painter, double bin_width, int index, int count) const;
};
