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
#include <vector>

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

// The centroid of the points added so far, summed in the order added.
struct Mean
{
    double sum_x = 0;
    double sum_y = 0;
    int count = 0;

    void add(QPointF p)
    {
        sum_x += p.x();
        sum_y += p.y();
        ++count;
    }
    // A sum divided by 1 is the sum itself; most windows of a long log hold one point.
    QPointF value() const
    {
        return count == 1 ? QPointF(sum_x, sum_y) : QPointF(sum_x / count, sum_y / count);
    }
};

// Collects the pixel vertices of a line into a buffer with room for the most
// there can be. Given an area, a vertex equal to the last one kept is left
// out inside it, except the first two and the last (see repeat_safe_area).
class VertexSink
{
public:
    VertexSink(QPointF *buffer, const QRect &area)
        : skipping(!area.isEmpty()),
          left(area.left()),
          top(area.top()),
          width(unsigned(area.width() - 1)),
          height(unsigned(area.height() - 1)),
          begin(buffer),
          out(buffer)
    {
    }

    // Written without branches: which vertices repeat follows the data, and a
    // mispredicted branch per vertex would cost more than the comparisons.
    void add(int x, int y)
    {
        const bool repeat = skipping & (out - begin >= 2) & (x == last_x) & (y == last_y)
                            & (unsigned(x - left) <= width) & (unsigned(y - top) <= height);
        *out = QPointF(x, y);
        out += !repeat;
        last_x = x; // a repeat equals them anyway
        last_y = y;
    }
    void add_last(int x, int y) { *out++ = QPointF(x, y); }
    int count() const { return int(out - begin); }

private:
    const bool skipping;
    const int left;
    const int top;
    const unsigned width;
    const unsigned height;
    QPointF *const begin;
    QPointF *out;
    int last_x = 0;
    int last_y = 0;
};

// Writes the vertices of a series' line (see Series::draw) to the buffer,
// repeats inside skip_area left out, and returns how many there are. The
// buffer only grows, so a buffer kept between drawings is filled in place.
int build_vertices(const Series &series, double smoothing_window, const QRect &skip_area,
                   std::vector<QPointF> &buffer)
{
    const QVector<QPointF> &points = series.points;
    if (points.isEmpty())
        return 0;
    const size_t most = size_t(points.size()) + 2;
    if (buffer.size() < most)
        buffer.resize(most);
    const Axis::PixelMap map_x = series.x_axis->pixel_map();
    const Axis::PixelMap map_y = series.y_axis->pixel_map();
    VertexSink sink(buffer.data(), skip_area);
    const auto add = [&](QPointF p) { sink.add(map_x(p.x()), map_y(p.y())); };
    const QPointF last = points.last();
    if (smoothing_window > last.x()) {
        const auto end = points.cend() - 1;
        for (auto p = points.cbegin(); p != end; ++p)
            add(*p);
    } else {
        // The window edge is an absolute x that advances one window per point
        // crossing it, so after a wide gap single points close windows until
        // the edge catches up with the data.
        add(points.first());
        double edge = smoothing_window;
        Mean window;
        for (const QPointF &p : points) {
            if (p.x() > edge) {
                if (window.count > 0)
                    add(window.value());
                window = Mean();
                edge += smoothing_window;
            }
            window.add(p);
        }
        add(window.value());
    }
    sink.add_last(map_x(last.x()), map_y(last.y()));
    return sink.count();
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
    Mean mean;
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
    std::vector<QPointF> buffer;
    const int count = build_vertices(*this, smoothing_window, QRect(), buffer);
    return QPolygonF(QVector<QPointF>(buffer.cbegin(), buffer.cbegin() + count));
}

void Series::draw(QPainter *painter, bool points_mode, double smoothing_window, int marker_radius,
                  int dpi, bool printing) const
{
    if (printing)
        painter->setPen(printing_pen(pen.color(), dpi));
    else
        painter->setPen(pen);

    if (!points_mode) {
        if (points.isEmpty())
            return;
        // Kept between drawings, so that its pages stay mapped (series are
        // drawn on the GUI thread only).
        static std::vector<QPointF> buffer;
        const int count = build_vertices(*this, smoothing_window, repeat_safe_area(painter), buffer);
        painter->drawPolyline(buffer.data(), count);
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
