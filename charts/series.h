#pragma once

#include "vertexcache.h"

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
    // in x (see draw), built from scratch with no vertex left out.
    QPolygonF line_vertices(double smoothing_window) const;
    // Keeps the pixels it computes for the next drawing, which then maps only
    // the points appended since, as long as the axes' mappings, the mode, the
    // smoothing window and the painter's clip and device stay the same.
    // Points are only ever appended; a series emptied and filled again is
    // told by its first and last points and drawn afresh.
    void draw(QPainter *painter, bool points_mode, double smoothing_window, int marker_radius,
              int dpi, bool printing) const;

    // The pixels the last draw computed, in the painter's coordinates of that
    // draw: the line's vertices as handed to the painter, or in dots mode the
    // centre of every dot; indexes[k] is the index in points of the point that
    // pixels[k] stands for, ascending. When `points` is true each pixel is one
    // point's own (Series::to_pixel) and every point left out lies on the
    // pixel of the entry before it, so the first entry nearest to a pixel is
    // the first point nearest to it: a nearest-point search reads these
    // instead of mapping every point again. `points` is false when smoothing
    // averaged points into a vertex. Empty (count 0) when nothing was drawn
    // or the points or the axes' mappings have changed since.
    struct DrawnPixels
    {
        const QPointF *pixels = nullptr;
        const int *indexes = nullptr;
        int count = 0;
        bool points = false;
    };
    DrawnPixels drawn_pixels() const;
    // Every point's own pixel through the axes as they are now, for a
    // nearest-point search over a smoothed line (whose vertices are not
    // points); kept between calls as the line's vertices are. The pixels
    // live and die with this series, so no other series can inherit them.
    DrawnPixels point_pixels() const;

private:
    mutable VertexCache cache;
    mutable VertexCache point_cache;
};

QPointF centroid(const QVector<QPointF> &points);

// The pen that series and vertical grid lines print with: the colour at half a
// typographic point of the device resolution, solid, square cap, bevel join.
QPen printing_pen(const QColor &color, int dpi);
