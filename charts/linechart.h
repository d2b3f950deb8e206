#pragma once

#include "axis.h"

#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>

class Interval;
class QPainter;
class Series;

// The chart model and painter: four axes, three pens and two fonts. Every
// draw lays the chart out afresh inside any rectangle of any painter (a screen
// canvas or a PDF page); nothing is cached between drawings.
class LineChart
{
public:
    // The sans face of every chart. Its files are in the resources and are
    // added to the font database as the application object starts (before
    // any font is used, so that no face of that name on the machine is
    // taken instead): a chart looks the same on every machine.
    static constexpr const char bundled_font_family[] = "Liberation Sans";
    // Adds the bundled faces once; later calls only repeat the result. False
    // when a face could not be added (the charts then take what the machine
    // offers under that name).
    static bool register_bundled_fonts();

    LineChart();
    ~LineChart();
    // Series and the pointer arrays hold addresses of the embedded axes.
    LineChart(const LineChart &) = delete;
    LineChart &operator=(const LineChart &) = delete;

    Axis *x_axes[2];
    Axis *y_axes[2];
    Axis *axes[4];
    QPen text_pen;
    QPen frame_pen;
    QPen grid_pen;
    QString font_family;
    QFont tick_font;
    QFont title_font;
    Axis top_axis{Axis::Top};
    Axis bottom_axis{Axis::Bottom};
    Axis left_axis{Axis::Left};
    Axis right_axis{Axis::Right};

    // zoom is null or two intervals (x range, y range) that replace the data
    // ranges.
    void draw(QList<Series *> series, QPainter *painter, QRect bounds, double tick_spacing,
              bool points_mode, double smoothing_window, int marker_radius, int dpi,
              bool printing, const Interval *zoom);
    void compute_ranges(const QList<Series *> &series, const Interval *zoom);
    void measure_margins(QPainter *painter, int &left, int &top, int &right, int &bottom);
    void draw_ticks_and_grid(QPainter *painter, int left, int top, int right, int bottom, int dpi,
                             bool printing);
    void draw_axis_titles(QPainter *painter, int x1, int y1, int x2, int y2);

private:
    QRect lay_out_plot(const QList<Series *> &series, QPainter *painter, QRect bounds,
                       double tick_spacing, const Interval *zoom);
    void lay_out_axes(int left, int top, int right, int bottom);
    void choose_all_ticks(double tick_spacing);
};

// Each series' name in a white box at its last point.
void draw_series_end_labels(QPainter *painter, const QList<Series *> &series);

// Text rotated by angle degrees (counter-clockwise) and aligned about a point:
// horizontal Qt::AlignRight or Qt::AlignHCenter, vertical Qt::AlignBottom or
// Qt::AlignVCenter; any other value aligns left or top.
void draw_text(QPainter *painter, QPointF at, const QString &text, int angle, int horizontal,
               int vertical, bool boxed);
