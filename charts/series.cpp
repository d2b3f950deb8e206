#include "series.h"
#include "axis.h"
#include "interval.h"

#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

Series::Series()
    : pen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      min_x(std::numeric_limits<double>::infinity()),
      max_x(-std::numeric_limits<double>::infinity()),
      min_y(std::numeric_limits<double>::infinity()),
      max_y(-std::numeric_limits<double>::infinity())
{
}

void Series::set_axes(Axis *x_axis, Axis *y_axis)
{
    this->x_axis = x_axis;
    this->y_axis = y_axis;
    const char *message = nullptr;
    if (!x_axis || (x_axis->position != Axis::Top && x_axis->position != Axis::Bottom))
        message = "Series::Series(): x_axis must be top or bottom\n";
    else if (!y_axis || (y_axis->position != Axis::Left && y_axis->position != Axis::Right))
        message = "Series::Series(): y_axis must be left or right\n";
    if (!message)
        return;
    std::fputs(message, stdout);
    std::fputs("the application will now terminate\n", stdout);
    std::fflush(stdout);
    std::string line;
    std::cin >> std::ws;
    std::getline(std::cin, line);
    std::exit(1);
}

void Series::add_point(double x, double y)
{
    points.append(QPointF(x, y));
    include_value(min_x, max_x, x);
    include_value(min_y, max_y, y);
}

int Series::index_of_x(double x) const
{
    int lo = 0;
    int hi = points.size() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const double at = points.at(mid).x();
        if (x < at)
            hi = mid - 1;
        else if (x > at)
            lo = mid + 1;
        else
            return mid;
    }
    return -(lo + 1);
}

double Series::average_y() const
{
    if (points.isEmpty())
        return 0;
    double sum = 0;
    for (const QPointF &p : points)
        sum += p.y();
    return sum / points.size();
}

QPoint Series::to_pixel(double x, double y) const
{
    return QPoint(x_axis->to_pixel(x), y_axis->to_pixel(y));
}

QPointF centroid(const QVector<QPointF> &points)
{
    double sum_x = 0;
    double sum_y = 0;
    for (const QPointF &p : points) {
        sum_x += p.x();
        sum_y += p.y();
    }
    return QPointF(sum_x / points.size(), sum_y / points.size());
}

QPen printing_pen(const QColor &color, int dpi)
{
    return QPen(QBrush(color), dpi * 0.5 / 72, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QPolygonF Series::line_vertices(double smoothing_window) const
{
    QPolygonF vertices;
    if (points.isEmpty())
        return vertices;
    const QPointF first = points.first();
    const QPointF last = points.last();
    if (smoothing_window > last.x()) {
        vertices.reserve(points.size());
        for (const QPointF &p : points)
            vertices.append(to_pixel(p.x(), p.y()));
        return vertices;
    }
    // The window edge is an absolute x that advances one window per point
    // crossing it, so after a wide gap single points close windows until the
    // edge catches up with the data.
    vertices.reserve(points.size() + 2);
    vertices.append(to_pixel(first.x(), first.y()));
    double edge = smoothing_window;
    QVector<QPointF> window;
    for (const QPointF &p : points) {
        if (p.x() > edge) {
            if (!window.isEmpty()) {
                const QPointF c = centroid(window);
                vertices.append(to_pixel(c.x(), c.y()));
            }
            window.clear();
            edge += smoothing_window;
        }
        window.append(p);
    }
    const QPointF c = centroid(window);
    vertices.append(to_pixel(c.x(), c.y()));
    vertices.append(to_pixel(last.x(), last.y()));
    return vertices;
}

void Series::draw(QPainter *painter, bool points_mode, double smoothing_window, int marker_radius,
                  int dpi, bool printing) const
{
    if (printing)
        painter->setPen(printing_pen(pen.color(), dpi));
    else
        painter->setPen(pen);

    if (!points_mode) {
        if (!points.isEmpty())
            painter->drawPolyline(line_vertices(smoothing_window));
        return;
    }
    for (const QPointF &p : points) {
        const QPoint c = to_pixel(p.x(), p.y());
        painter->save();
        painter->setBrush(QBrush(painter->pen().color()));
        painter->drawEllipse(c.x() - marker_radius, c.y() - marker_radius, 2 * marker_radius,
                             2 * marker_radius);
        painter->restore();
    }
}
