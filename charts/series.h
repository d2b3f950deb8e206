#pragma once

#include <QList>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector>

class Axis;
class QPainter;

// One named curve of a chart: points in ascending x with a pen, bound to one
// horizontal and one vertical axis of the chart that draws it. The axes belong
// to the chart, which outlives the series.
class Series
{
public:
    Series();

    Axis *x_axis = nullptr;
    Axis *y_axis = nullptr;
    QVector<QPointF> points;
    bool visible = true;
    QPen pen;
    QString name;
    double min_x;
    double max_x;
    double min_y;
    double max_y;

    // Binding to an axis of the wrong side is a programming error: it prints
    // why, waits for a line on standard input and ends the process with 1.
    void set_axes(Axis *x_axis, Axis *y_axis);

    void add_point(double x, double y);
    // Exact match: its index; otherwise -(insertion index + 1).
    int index_of_x(double x) const;
    double average_y() const;
    QPoint to_pixel(double x, double y) const;

    // The pixel vertices of the line, smoothed over windows of smoothing_window
    // in x (see draw).
    QPolygonF line_vertices(double smoothing_window) const;
    void draw(QPainter *painter, bool points_mode, double smoothing_window, int marker_radius,
              int dpi, bool printing) const;
};

QPointF centroid(const QVector<QPointF> &points);

// The pen that series and vertical grid lines print with: the colour at half a
// typographic point of the device resolution, solid, square cap, bevel join.
QPen printing_pen(const QColor &color, int dpi);
