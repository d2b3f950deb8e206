#pragma once

#include "axis.h"

#include <QFont>
#include <QList>
#include <QPen>
#include <QRect>
#include <QString>

class HistogramSeries;
class QPainter;

// Counts one or more series into bins along the bottom axis and draws one bar
// per series side by side in every bin, with a frequency axis on the left and
// a legend. Unlike LineChart it draws into a rectangle that is already the
// plot area: tick labels and titles lie outside it.
class Histogram
{
public:
    Histogram();

    QString font_family;
    QFont tick_font;   // labels and legend; its pixel size sets every offset
    QFont title_font;
    QList<HistogramSeries *> series;  // legend and bar order; not owned
    int first_bin = 0;  // the bottom range's bins, set by draw
    int last_bin = 0;
    QPen label_pen;
    QPen frame_pen;
    QPen grid_pen;
    double bin_width = 1.0;
    double count_step = 1.0;  // step of the frequency labels
    Axis bottom_axis{Axis::Bottom};  // its range is set by the user
    Axis left_axis{Axis::Left};

    // The user sets the bottom range, the series and their axes first. A
    // bottom range that is not finite, or a bin width that is not positive,
    // gives the frame alone.
    void draw(QPainter *painter, QRect bounds);

private:
    // Sets the bins and the frequency range; false when nothing but the frame
    // can be drawn.
    bool fit_ranges();
    int draw_bottom_ticks(QPainter *painter, QRect bounds);
    void draw_left_ticks(QPainter *painter, QRect bounds);
    void draw_legend(QPainter *painter, QRect bounds);
    void draw_titles(QPainter *painter, QRect bounds, int widest_bottom_label);
};
