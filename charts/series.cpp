#include "series.h"
#include "axis.h"
#include "interval.h"

#include <QPaintEngine>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

namespace {

// Where, in the painter's coordinates, a vertex repeating its predecessor can
// be left out without changing a pixel; empty where it cannot. The raster
// engine strokes a thin solid line without antialiasing through its cosmetic
// stroker, for which a zero-length segment inside the device draws nothing
// and leaves the stroker's state alone, unless it is the first or the last
// segment of the polyline (they carry the caps). Long discharges put tens of
// consecutive points on one pixel, so this saves most of the stroking. The
// area also keeps inside the clip and one pixel off every edge, to be sure.
QRect repeat_safe_area(const QPainter *painter)
{
    const QPen pen = painter->pen();
    const QTransform transform = painter->deviceTransform();
    if (painter->paintEngine()->type() != QPaintEngine::Raster
        || painter->testRenderHint(QPainter::Antialiasing) || pen.style() != Qt::SolidLine
        || pen.brush().style() != Qt::SolidPattern || pen.widthF() > 1
        || transform.type() > QTransform::TxTranslate)
        return QRect();
    QRect area(0, 0, painter->device()->width(), painter->device()->height());
    if (painter->hasClipping())
        area &= painter->clipBoundingRect().toAlignedRect();
    const QRegion system_clip = painter->paintEngine()->systemClip();
    if (!system_clip.isEmpty())
        area &= transform.inverted().mapRect(QRectF(system_clip.boundingRect())).toAlignedRect();
    return area.adjusted(1, 1, -1, -1);
}

} // namespace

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
    VertexCache::Mean mean;
    for (const QPointF &p : points)
        mean.add(p);
    return mean.value();
}

QPen printing_pen(const QColor &color, int dpi)
{
    return QPen(QBrush(color), dpi * 0.5 / 72, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QPolygonF Series::line_vertices(double smoothing_window) const
{
    VertexCache fresh;
    fresh.update(points, x_axis, y_axis, false, smoothing_window, QRect());
    return QPolygonF(QVector<QPointF>(fresh.vertices(), fresh.vertices() + fresh.count()));
}

Series::DrawnPixels Series::drawn_pixels() const
{
    DrawnPixels drawn;
    if (points.isEmpty() || !cache.matches(points, x_axis, y_axis))
        return drawn;
    drawn.pixels = cache.vertices();
    drawn.indexes = cache.point_indexes();
    drawn.count = cache.count();
    drawn.points = cache.vertices_are_points();
    return drawn;
}

Series::DrawnPixels Series::point_pixels() const
{
    // Repeated pixels may be left out anywhere: a search needs no caps or clip.
    static const QRect everywhere(QPoint(-(1 << 29), -(1 << 29)), QPoint(1 << 29, 1 << 29));
    if (points.isEmpty())
        return DrawnPixels();
    point_cache.update(points, x_axis, y_axis, false, 0.0, everywhere);
    return DrawnPixels{point_cache.vertices(), point_cache.point_indexes(), point_cache.count(), true};
}

void Series::draw(QPainter *painter, bool points_mode, double smoothing_window, int marker_radius,
                  int dpi, bool printing) const
{
    if (printing)
        painter->setPen(printing_pen(pen.color(), dpi));
    else
        painter->setPen(pen);
    if (points.isEmpty())
        return;

    if (!points_mode) {
        cache.update(points, x_axis, y_axis, false, smoothing_window, repeat_safe_area(painter));
        painter->drawPolyline(cache.vertices(), cache.count());
        return;
    }
    cache.update(points, x_axis, y_axis, true, smoothing_window, QRect());
    const QPointF *const centres = cache.vertices();
    for (int i = 0; i < cache.count(); ++i) {
        const QPoint c = centres[i].toPoint();
        painter->save();
        painter->setBrush(QBrush(painter->pen().color()));
        painter->drawEllipse(c.x() - marker_radius, c.y() - marker_radius, 2 * marker_radius,
                             2 * marker_radius);
        painter->restore();
    }
}
