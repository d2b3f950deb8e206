/*
 * Qt Test suite for Series, a data series drawn against two Axis objects. It checks bounds, index
 * lookup, pixel mapping, the window smoothing behind line_vertices, and drawing into a recording
 * device or a raster image. It also checks the pixels a series keeps between draws, which must
 * always match a series drawn for the first time. The helpers in the anonymous namespace build
 * Axes by value, and make_series stores pointers to those axes in each Series, so the Axes must
 * outlive every series made from them. main either runs the fatal child, when the environment
 * variable is set, or runs the tests under QApplication.
 */
#include "charts/axis.h"
#include "charts/series.h"

#include "support/charthelpers.h"
#include "support/recordingdevice.h"
#include "support/waitbound.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPaintEngine>
#include <QProcess>
#include <QWidget>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

// Serves two roles: the expected starting bounds of an empty series (min at +inf, max at -inf),
// and a y value far off the plot.
const double inf = std::numeric_limits<double>::infinity();
// Environment variable that switches main into run_fatal_child; its value picks which wrong
// binding the child attempts.
const char *const fatal_variable = "BT_SERIES_FATAL_SIDE";

// A bottom axis 0..1 over x 0..1000 and a left axis 0..10 over y 500..0, so
// that pixels are easy to predict.
struct Axes
{
    // The fourth and fifth arguments act as origin pixel and length: (0, 0) maps to (0, 500) and
    // (1, 10) to (1000, 0), as to_pixel_uses_both_axes checks.
    Axis x = make_axis(Axis::Bottom, 0, 1, 0, 1000);
    // Pixel y falls as the value rises: 2.5 maps to 500 - 2.5 / 10 * 500 = 375.
    Axis y = make_axis(Axis::Left, 0, 10, 500, 500);
};

// Axes over the 200 x 120 images of the drawing tests: x 0..1 over 0..200,
// y 0..1 over 120..0.
Axes image_axes()
{
    // Starts from the default Axes, then replaces both axes so that 0.25 maps to x 50 and 0.5 maps
    // to y 60.
    Axes axes;
    axes.x = make_axis(Axis::Bottom, 0, 1, 0, 200);
    axes.y = make_axis(Axis::Left, 0, 1, 120, 120);
    return axes;
}

// Takes axes by reference because the series keeps pointers to axes.x and axes.y. Points go
// through add_point in order, so the bounds and any derived state update as in normal use.
Series make_series(Axes &axes, const QVector<QPointF> &points)
{
    Series series;
    series.set_axes(&axes.x, &axes.y);
    for (const QPointF &p : points)
        series.add_point(p.x(), p.y());
    return series;
}

QPolygonF polygon(std::initializer_list<QPointF> vertices)
{
    // Builds the expected result of line_vertices from a brace list of pixels.
    return QPolygonF(QVector<QPointF>(vertices));
}

QPointF pixel(const Series &series, double x, double y)
{
    // Converts to QPointF so results compare directly with the QPolygonF vertices of
    // line_vertices.
    return QPointF(series.to_pixel(x, y));
}

// A widget that paints with a given function.
class Canvas : public QWidget
{
public:
    // Lets the repeats test paint through QWidget::render, which brings a target offset and a
    // system clip into the paint engine.
    explicit Canvas(std::function<void(QPainter &)> painting) : painting(std::move(painting)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painting(painter);
    }

private:
    std::function<void(QPainter &)> painting;
};

// Points 0.002 apart in x from 0.002 on a wave whose phase shifts with
// phase, so that two calls with different phases share no point.
QVector<QPointF> wavy_points(int count, double phase)
{
    QVector<QPointF> points;
    // Starting at i = 1 keeps every x above 0. Points at or below 0 would share the first window
    // even when unsmoothed. With 400 points, x runs from 0.002 to 0.8.
    for (int i = 1; i <= count; ++i)
        points.append(QPointF(i * 0.002, 0.5 + 0.4 * std::sin(i / 15.0 + phase)));
    return points;
}

// A 200 x 120 image of the series drawn as a line with this window.
QImage render_line(const Series &series, double window, bool clipped)
{
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The clip is the plot rectangle (20, 15, 160, 90) used by the other drawing tests.
    if (clipped)
        painter.setClipRect(20, 15, 160, 90);
    // The arguments are line mode, the window, a dot size of 1, 96 dpi and screen pen. draw_dots
    // shows the fourth argument as the dot radius.
    series.draw(&painter, false, window, 1, 96, false);
    return image;
}

QVector<QPointF> drawn_vertices(const Series &series)
{
    // drawn_pixels exposes raw arrays plus a count; they are copied here so they can be compared
    // after later draws.
    const Series::DrawnPixels drawn = series.drawn_pixels();
    return QVector<QPointF>(drawn.pixels, drawn.pixels + drawn.count);
}

} // namespace

class TestSeries : public QObject
{
    Q_OBJECT

private:
    // Runs this binary as a child that binds a series to a wrong side.
    static QProcess *start_fatal_child(const QString &side)
    {
        // Allocated with new; the caller takes ownership, and the tests wrap it in
        // std::unique_ptr.
        auto *child = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child inherits the full environment plus this variable, so its main runs
        // run_fatal_child with side as the value.
        env.insert(QString::fromLatin1(fatal_variable), side);
        child->setProcessEnvironment(env);
        // Starts the same test binary with no arguments.
        child->start(QCoreApplication::applicationFilePath(), QStringList());
        return child;
    }

    // Draws the series as a line and compares the image and the vertices
    // with those of a series of the same points drawn for the first time.
    static void draws_as_new(const Series &cached, Axes &axes, double window, bool clipped)
    {
        // Built from the cached series' points and the same axes. Any stale state in cached then
        // shows as a differing image or vertex list.
        const Series fresh = make_series(axes, cached.points);
        const QImage expected = render_line(fresh, window, clipped);
        // Both images use the same window and clip, so a mismatch can only come from state the
        // cached series carried over.
        QCOMPARE(render_line(cached, window, clipped), expected);
        QCOMPARE(drawn_vertices(cached), drawn_vertices(fresh));
    }

private slots:
    void defaults()
    {
        const Series s;
        // No axes are bound until set_axes is called.
        QVERIFY(!s.x_axis);
        QVERIFY(!s.y_axis);
        QVERIFY(s.points.isEmpty());
        QVERIFY(s.visible);
        QVERIFY(s.name.isEmpty());
        QCOMPARE(s.pen.color(), QColor(Qt::black));
        QCOMPARE(s.pen.widthF(), 1.0);
        QCOMPARE(s.pen.style(), Qt::SolidLine);
        QCOMPARE(s.pen.capStyle(), Qt::SquareCap);
        QCOMPARE(s.pen.joinStyle(), Qt::BevelJoin);
        // Inverted infinite bounds let the first add_point set both min and max, as
        // add_point_bounds checks.
        QCOMPARE(s.min_x, inf);
        QCOMPARE(s.max_x, -inf);
        QCOMPARE(s.min_y, inf);
        QCOMPARE(s.max_y, -inf);
        // An empty series averages to 0 rather than dividing by zero.
        QCOMPARE(s.average_y(), 0.0);
        // With no points, the not-found encoding gives -(0) - 1 = -1.
        QCOMPARE(s.index_of_x(1), -1);
    }

    void add_point_bounds()
    {
        Series s;
        // One point sets min and max to the same value on each axis.
        s.add_point(1, 5);
        QCOMPARE(s.min_x, 1.0);
        QCOMPARE(s.max_x, 1.0);
        QCOMPARE(s.min_y, 5.0);
        QCOMPARE(s.max_y, 5.0);
        s.add_point(2, 3);
        s.add_point(3, 7);
        QCOMPARE(s.min_x, 1.0);
        QCOMPARE(s.max_x, 3.0);
        QCOMPARE(s.min_y, 3.0);
        QCOMPARE(s.max_y, 7.0);
        QCOMPARE(s.points, QVector<QPointF>({{1, 5}, {2, 3}, {3, 7}}));
        // Mean of 5, 3 and 7 is 5.
        QCOMPARE(s.average_y(), 5.0);
    }

    // A hit returns the index; a miss returns -(insertion point) - 1. For example, 2.5 in {1, 2,
    // 3} would go at 2, so the result is -3; 4.0 would go at 3, so -4.
    void index_of_x_data()
    {
        QTest::addColumn<QVector<double>>("xs");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("index");
        const QVector<double> three{1, 2, 3};
        QTest::newRow("hit middle") << three << 2.0 << 1;
        QTest::newRow("hit last") << three << 3.0 << 2;
        QTest::newRow("hit first") << three << 1.0 << 0;
        // 2.5 falls between 2 and 3, so the insertion point is 2 and the result is -3.
        QTest::newRow("between") << three << 2.5 << -3;
        QTest::newRow("below") << three << 0.5 << -1;
        QTest::newRow("above") << three << 4.0 << -4;
        QTest::newRow("empty") << QVector<double>() << 1.0 << -1;
        QTest::newRow("single hit") << QVector<double>{7} << 7.0 << 0;
        QTest::newRow("single above") << QVector<double>{7} << 8.0 << -2;
        QVector<double> many;
        for (int i = 0; i < 1000; ++i)
            many.append(i * 0.5);
        // 321.5 is 643 * 0.5, so it is a hit at 643. 321.25 would be inserted at 643, so the
        // result is -644.
        QTest::newRow("many hit") << many << 321.5 << 643;
        QTest::newRow("many miss") << many << 321.25 << -644;
    }

    void index_of_x()
    {
        QFETCH(QVector<double>, xs);
        QFETCH(double, x);
        Series s;
        // The xs are fed in ascending order, and every y is 0 because only x matters to the
        // lookup.
        for (double v : xs)
            s.add_point(v, 0);
        // QTEST compares with the "index" column of the current data row.
        QTEST(s.index_of_x(x), "index");
    }

    void centroid_is_the_mean()
    {
        QCOMPARE(centroid({{1, 2}}), QPointF(1, 2));
        // Means of each coordinate: (1 + 3 + 5) / 3 = 3 and (2 + 6 + 1) / 3 = 3.
        QCOMPARE(centroid({{1, 2}, {3, 6}, {5, 1}}), QPointF(3, 3));
    }

    void to_pixel_uses_both_axes()
    {
        Axes axes;
        const Series s = make_series(axes, {});
        QCOMPARE(s.to_pixel(0, 0), QPoint(0, 500));
        QCOMPARE(s.to_pixel(1, 10), QPoint(1000, 0));
        // 0.2507 * 1000 = 250.7 becomes 250, so the fraction is dropped rather than rounded up to
        // 251.
        QCOMPARE(s.to_pixel(0.2507, 2.5), QPoint(250, 375));
    }

    void smoothing_windows()
    {
        Axes axes;
        // With window 0.2, window edges fall at 0.2, 0.4 and 0.6. The first three points share the
        // first window, the next two the second, and 0.45 sits alone in the third.
        const Series s = make_series(
            axes, {{0.05, 1}, {0.1, 2}, {0.15, 3}, {0.25, 4}, {0.3, 6}, {0.45, 8}});
        // The line starts at the first point, then gives one vertex per window at the mean of its
        // points, then repeats the last point.
        const QPolygonF expected = polygon({
            pixel(s, 0.05, 1),
            pixel(s, (0.05 + 0.1 + 0.15) / 3, (1.0 + 2 + 3) / 3),
            pixel(s, (0.25 + 0.3) / 2, 5),
            pixel(s, 0.45, 8),
            pixel(s, 0.45, 8),
        });
        QCOMPARE(s.line_vertices(0.2), expected);
        // Mean (0.275, 5) maps to x 0.275 * 1000 and y 500 - 5 * 50.
        QCOMPARE(expected[2], QPointF(275, 250));
    }

    void smoothing_edge_is_absolute()
    {
        // The first window (x up to 0.2) is empty; 0.5 starts the next one,
        // whose edge is then 0.4, so the following points each close a window
        // until the edge passes them.
        Axes axes;
        const Series s = make_series(axes, {{0.5, 1}, {0.55, 2}, {0.6, 3}, {0.62, 4}, {0.9, 5}});
        // Edges: 0.2 -> (0.5 crosses, nothing held) 0.4 -> (0.55 crosses) 0.6
        // -> 0.6 does not cross, 0.62 crosses -> 0.8 -> 0.9 crosses -> 1.0.
        const QPolygonF expected = polygon({
            pixel(s, 0.5, 1),
            pixel(s, 0.5, 1),
            pixel(s, (0.55 + 0.6) / 2, 2.5),
            pixel(s, 0.62, 4),
            pixel(s, 0.9, 5),
            pixel(s, 0.9, 5),
        });
        // The third vertex is the mean of (0.55, 2) and (0.6, 3), which is (0.575, 2.5).
        QCOMPARE(s.line_vertices(0.2), expected);
    }

    void window_beyond_last_point_draws_every_point()
    {
        Axes axes;
        const Series s = make_series(axes, {{0.1, 1}, {0.2, 2}, {0.3, 3}});
        const QPolygonF plain = polygon({pixel(s, 0.1, 1), pixel(s, 0.2, 2), pixel(s, 0.3, 3)});
        // A window above the last x gives the plain polyline, with no repeated first or last
        // vertex.
        QCOMPARE(s.line_vertices(0.31), plain);
        // A window equal to the last x smooths: one window holds every point.
        QCOMPARE(s.line_vertices(0.3),
                 polygon({pixel(s, 0.1, 1), pixel(s, (0.1 + 0.2 + 0.3) / 3, 2), pixel(s, 0.3, 3)}));
        // With window 0.25, 0.1 and 0.2 share the first window, giving mean (0.15, 1.5). 0.3 falls
        // in the next window, and the last point is repeated after it.
        QCOMPARE(s.line_vertices(0.25), polygon({pixel(s, 0.1, 1), pixel(s, (0.1 + 0.2) / 2, 1.5),
                                                 pixel(s, 0.3, 3), pixel(s, 0.3, 3)}));
    }

    void window_zero_passes_through_every_point()
    {
        Axes axes;
        const Series s = make_series(axes, {{0.1, 1}, {0.2, 2}, {0.3, 3}});
        // Each point is its own window, so three points give five vertices: the first point, three
        // window means, and the last point.
        const QPolygonF expected = polygon({pixel(s, 0.1, 1), pixel(s, 0.1, 1), pixel(s, 0.2, 2),
                                 pixel(s, 0.3, 3), pixel(s, 0.3, 3)});
        QCOMPARE(s.line_vertices(0), expected);
    }

    // Without smoothing the window edge stays at 0: points at or below it
    // share a window until a point above 0 closes it.
    void window_zero_averages_points_not_above_zero()
    {
        Axes axes;
        const Series s = make_series(axes, {{0, 2}, {0, 4}, {0.1, 1}, {0.2, 2}, {0.3, 3}});
        // The two points at x 0 average to (0, 3) before 0.1 closes their window.
        const QPolygonF expected = polygon({pixel(s, 0, 2), pixel(s, 0, 3), pixel(s, 0.1, 1),
                                            pixel(s, 0.2, 2), pixel(s, 0.3, 3), pixel(s, 0.3, 3)});
        QCOMPARE(s.line_vertices(0), expected);
        // A step back to 0 joins the window of the point before it.
        const Series back = make_series(axes, {{0.1, 1}, {0.2, 2}, {0, 6}, {0.3, 3}});
        // The second window holds (0.2, 2) and (0, 6), with mean (0.1, 4). pixel(s, ...) is used
        // for back because both series share the same axes and so map alike.
        QCOMPARE(back.line_vertices(0),
                 polygon({pixel(s, 0.1, 1), pixel(s, 0.1, 1), pixel(s, 0.1, 4), pixel(s, 0.3, 3),
                          pixel(s, 0.3, 3)}));
    }

    void single_point()
    {
        Axes axes;
        const Series s = make_series(axes, {{0.4, 5}});
        // Window 0.5 lies above the only x, so the result is a single vertex.
        QCOMPARE(s.line_vertices(0.5), polygon({pixel(s, 0.4, 5)}));
        // A smoothed single point yields three copies: first point, window mean and last point.
        QCOMPARE(s.line_vertices(0.2), QPolygonF(QVector<QPointF>(3, pixel(s, 0.4, 5))));
        QCOMPARE(s.line_vertices(0), QPolygonF(QVector<QPointF>(3, pixel(s, 0.4, 5))));
        // No points give an empty polygon.
        QCOMPARE(make_series(axes, {}).line_vertices(0.2), QPolygonF());
    }

    void draw_lines()
    {
        Axes axes;
        Series s = make_series(axes, {{0.05, 1}, {0.1, 2}, {0.15, 3}, {0.25, 4}});
        s.pen.setColor(Qt::red);
        s.pen.setWidth(2);
        RecordingDevice device;
        QPainter painter(&device);
        // Dot radius 3 is passed but has no effect in line mode.
        s.draw(&painter, false, 0.2, 3, 96, false);
        painter.end();
        const QVector<PaintRecord> lines = device.of_kind(PaintRecord::Polyline);
        // The whole line is a single Polyline record, drawn with the series pen as it stands.
        QCOMPARE(device.records.size(), 1);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].points, s.line_vertices(0.2));
        QCOMPARE(lines[0].pen, s.pen);
    }

    void draw_nothing_without_points()
    {
        Axes axes;
        const Series s = make_series(axes, {});
        RecordingDevice device;
        QPainter painter(&device);
        s.draw(&painter, false, 0, 3, 96, false);
        // Neither line mode nor dot mode records anything for an empty series.
        s.draw(&painter, true, 0, 3, 96, false);
        painter.end();
        QVERIFY(device.records.isEmpty());
    }

    void printing_pen_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("width");
        // The printing pen is half a point wide in device pixels, dpi * 0.5 / 72. At 72 dpi that
        // gives exactly 0.5.
        QTest::newRow("1200 dpi") << 1200 << 1200 * 0.5 / 72;
        QTest::newRow("600 dpi") << 600 << 600 * 0.5 / 72;
        QTest::newRow("72 dpi") << 72 << 0.5;
    }

    void printing_pen()
    {
        QFETCH(int, dpi);
        QFETCH(double, width);
        Axes axes;
        Series s = make_series(axes, {{0.1, 1}, {0.2, 2}});
        // Every attribute set here differs from what printing forces, so each QCOMPARE below shows
        // an override rather than a default.
        s.pen = QPen(QBrush(Qt::blue), 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
        RecordingDevice device(QSize(10000, 10000), dpi);
        QPainter painter(&device);
        // The last argument selects printing, which replaces the pen width and style but keeps the
        // colour.
        s.draw(&painter, false, 0, 3, dpi, true);
        s.draw(&painter, true, 0, 3, dpi, true);
        painter.end();
        // One polyline record from the line draw plus one ellipse record for each of the two
        // points.
        QCOMPARE(device.records.size(), 3);
        for (const PaintRecord &r : device.records) {
            QCOMPARE(r.pen.widthF(), width);
            QCOMPARE(r.pen.color(), QColor(Qt::blue));
            QCOMPARE(r.pen.brush().style(), Qt::SolidPattern);
            QCOMPARE(r.pen.style(), Qt::SolidLine);
            QCOMPARE(r.pen.capStyle(), Qt::SquareCap);
            QCOMPARE(r.pen.joinStyle(), Qt::BevelJoin);
        }
        if (dpi == 1200)
            QVERIFY(qAbs(device.records[0].pen.widthF() - 8.333) < 0.001);
    }

    void draw_dots()
    {
        Axes axes;
        Series s = make_series(axes, {{0.1, 1}, {0.5, 5}});
        s.pen.setColor(Qt::darkGreen);
        RecordingDevice device;
        QPainter painter(&device);
        painter.setBrush(Qt::yellow);
        // Dot mode with radius 3; the window plays no part in where the dots go.
        s.draw(&painter, true, 0.2, 3, 96, false);
        // The dots leave the caller's brush alone.
        QCOMPARE(painter.brush().color(), QColor(Qt::yellow));
        painter.end();
        const QVector<PaintRecord> dots = device.of_kind(PaintRecord::Ellipse);
        QCOMPARE(dots.size(), 2);
        QCOMPARE(device.records.size(), 2);
        const QPoint c0 = s.to_pixel(0.1, 1);
        const QPoint c1 = s.to_pixel(0.5, 5);
        // Each dot is an ellipse in a 6 x 6 rectangle centred on the point's pixel, which is twice
        // the radius.
        QCOMPARE(dots[0].rects.first(), QRectF(c0.x() - 3, c0.y() - 3, 6, 6));
        QCOMPARE(dots[1].rects.first(), QRectF(c1.x() - 3, c1.y() - 3, 6, 6));
        for (const PaintRecord &dot : dots) {
            QCOMPARE(dot.pen, s.pen);
            QCOMPARE(dot.brush.style(), Qt::SolidPattern);
            // Dots are filled with the pen colour, not with the painter's yellow brush.
            QCOMPARE(dot.brush.color(), QColor(Qt::darkGreen));
        }
    }

    void draw_dots_pixels()
    {
        Axes axes;
        // Shrinks the axes to fit a 100 x 50 image, so (0.5, 5) lands at the centre (50, 25).
        axes.x.length = 100;
        axes.y.origin = 50;
        axes.y.length = 50;
        Series s = make_series(axes, {{0.5, 5}});
        s.pen.setColor(Qt::red);
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        s.draw(&painter, true, 0, 3, 96, false);
        painter.end();
        const QPoint c = s.to_pixel(0.5, 5);
        QCOMPARE(c, QPoint(50, 25));
        QCOMPARE(image.pixelColor(c), QColor(Qt::red));
        // Five pixels left or below the centre stay white, so the dot stays within its radius of
        // 3.
        QCOMPARE(image.pixelColor(c + QPoint(-5, 0)), QColor(Qt::white));
        QCOMPARE(image.pixelColor(c + QPoint(0, 5)), QColor(Qt::white));
        // A pixel inside the radius but off the centre is red, which shows the dot is filled, not
        // outlined.
        QCOMPARE(image.pixelColor(c + QPoint(-2, -1)), QColor(Qt::red));
    }

    // Points far off the plot, on every side, drawn on the 200 x 120 image:
    // the line runs from the image's left edge along y 60 to (50, 60), up
    // and off, down through the whole height at x 70, up again to
    // (100, 60) and along y 60 off to the right; the dots show at (50, 60)
    // and (100, 60) only. `ink` is where the drawing must show, as
    // horizontal and vertical runs, cut to the clip; every pixel drawn
    // lies within `reach` of it and none outside the clip. Dots are drawn
    // clipped only, as the chart draws them: the raster engine marks the
    // device's edge for a dot a billion pixels off.
    void far_points_draw_safely_data()
    {
        QTest::addColumn<bool>("points_mode");
        QTest::addColumn<QRect>("clip"); // null: no clip
        QTest::addColumn<QVector<QLine>>("ink");
        QTest::addColumn<int>("reach");
        const QRect plot(20, 15, 160, 90);
        // The line runs as five runs: in along y 60, up from (50, 60), down the full height at x
        // 70, and out along y 60 from (100, 60). 0.3 and 0.4 map to x 60 and 80, and the steep
        // segment between their far values crosses the image near x 70.
        const QVector<QLine> line{{-1000, 60, 50, 60}, {50, 60, 50, -1000}, {70, -1000, 70, 1000},
                                  {100, 1000, 100, 60}, {100, 60, 1000, 60}};
        const QVector<QLine> dots{{50, 60, 50, 60}, {100, 60, 100, 60}};
        QTest::newRow("line in the plot") << false << plot << line << 1;
        QTest::newRow("line over the image") << false << QRect() << line << 1;
        // Reach 4 covers a dot of radius 3 around each centre, with a pixel to spare.
        QTest::newRow("dots in the plot") << true << plot << dots << 4;
    }

    void far_points_draw_safely()
    {
        QFETCH(bool, points_mode);
        QFETCH(QRect, clip);
        QFETCH(QVector<QLine>, ink);
        QFETCH(int, reach);
        Axes axes = image_axes();
        const Series s = make_series(
            axes, {{-1e9, 0.5}, {0.25, 0.5}, {0.3, inf}, {0.4, -1e300}, {0.5, 0.5}, {1e9, 0.5}});
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A null clip row draws over the whole image.
        if (!clip.isNull())
            painter.setClipRect(clip);
        s.draw(&painter, points_mode, 0, 3, 96, false);
        painter.end();

        // With no clip, the whole image is the area drawing may touch.
        const QRect area = clip.isNull() ? image.rect() : clip;
        QImage wanted(image.size(), QImage::Format_Mono);
        wanted.fill(0);
        for (const QLine &run : ink) {
            // Each ink run becomes a one-pixel-wide rectangle. normalized() lets runs be given in
            // either direction, and the intersection cuts them to the area.
            const QRect cut = QRect(run.p1(), run.p2()).normalized() & area;
            for (int y = cut.top(); y <= cut.bottom(); ++y)
                for (int x = cut.left(); x <= cut.right(); ++x)
                    wanted.setPixel(x, y, 1);
        }
        // Looks in a square of the given distance around a pixel, cut to the picture, for any
        // pixel passing the test.
        const auto any_within = [](const QImage &picture, QPoint at, int distance, auto &&test) {
            const QRect near = QRect(at - QPoint(distance, distance), at + QPoint(distance, distance))
                               & picture.rect();
            for (int y = near.top(); y <= near.bottom(); ++y)
                for (int x = near.left(); x <= near.right(); ++x)
                    if (test(picture, QPoint(x, y)))
                        return true;
            return false;
        };
        const auto drawn = [](const QImage &picture, QPoint at) {
            return picture.pixel(at) != qRgb(255, 255, 255);
        };
        const auto inked = [](const QImage &picture, QPoint at) { return picture.pixelIndex(at) == 1; };
        // Checks both directions. Every drawn pixel lies inside the area and near some ink. Every
        // ink pixel has something drawn within one pixel of it.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint at(x, y);
                if (drawn(image, at)) {
                    QVERIFY2(area.contains(at) && any_within(wanted, at, reach, inked),
                             qPrintable(QStringLiteral("stray pixel at %1, %2").arg(x).arg(y)));
                }
                if (inked(wanted, at)) {
                    QVERIFY2(any_within(image, at, 1, drawn),
                             qPrintable(QStringLiteral("nothing drawn at %1, %2").arg(x).arg(y)));
                }
            }
        }
    }

    // Vertices are mapped in blocks; values far off the plot or not numbers
    // must land where to_pixel puts them.
    void far_points_map_as_to_pixel_data()
    {
        QTest::addColumn<double>("window");
        QTest::newRow("unsmoothed") << 0.0;
        QTest::newRow("window beyond the data") << 2.0;
    }

    void far_points_map_as_to_pixel()
    {
        QFETCH(double, window);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Axes axes;
        const QVector<QPointF> points{{0.1, 1}, {0.2, inf}, {0.3, -1e300}, {0.4, nan},
                                      {0.5, 1e9}, {0.6, -inf}, {1e7, 2}, {1.9, nan}};
        const Series s = make_series(axes, points);
        QPolygonF expected;
        for (const QPointF &p : points)
            expected << pixel(s, p.x(), p.y());
        // Unsmoothed lines repeat the first and last vertex. The other row expects every point's
        // pixel in order and nothing more.
        if (window == 0)
            expected = QPolygonF() << expected.first() << expected << expected.last();
        QCOMPARE(s.line_vertices(window), expected);
        // to_pixel clamps to plus or minus 2^30 pixels: -1e300 lies far below the plot, so it
        // lands at +2^30 in y.
        QCOMPARE(pixel(s, 0.3, -1e300), QPointF(300, 1 << 30));
        QCOMPARE(pixel(s, 0.5, 1e9), QPointF(500, -(1 << 30)));
        // NaN in y maps to the y origin, 500.
        QCOMPARE(pixel(s, 0.4, nan), QPointF(400, 500));
        // 1e7 is clamped to 2^30 in x; y 2 maps to 500 - 2 * 50 = 400.
        QCOMPARE(pixel(s, 1e7, 2), QPointF(1 << 30, 400));
    }

    // Series::draw leaves out vertices that repeat their predecessor where the
    // raster engine would draw nothing for them. Every pixel must stay as the
    // plain polyline through all vertices draws it.
    void repeats_left_out_change_no_pixel_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("pen_width");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QRect>("clip");       // null: no clip
        QTest::addColumn<QPointF>("shift");     // painter translation
        QTest::addColumn<QRect>("system_clip"); // null: none
        QTest::addColumn<int>("format");
        const QRect plot(20, 15, 160, 90);
        const int argb = QImage::Format_ARGB32_Premultiplied;
        const QColor red(Qt::red);
        // Drawn on white, a translucent pixel blended twice differs from one blended once, so
        // doubled segments show in the image.
        const QColor glass(0, 0, 255, 100); // translucent: a pixel drawn twice shows
        for (int seed = 1; seed <= 6; ++seed) {
            const QByteArray n = QByteArray::number(seed);
            QTest::newRow("clipped " + n) << seed << 0.0 << 1.0 << red << plot << QPointF() << QRect() << argb;
            QTest::newRow("translucent " + n) << seed << 0.0 << 1.0 << glass << plot << QPointF() << QRect() << argb;
            // Pen width 0 selects Qt's cosmetic one-pixel pen.
            QTest::newRow("cosmetic " + n) << seed << 0.0 << 0.0 << glass << plot << QPointF() << QRect() << argb;
            QTest::newRow("unclipped " + n) << seed << 0.0 << 1.0 << glass << QRect() << QPointF() << QRect() << argb;
            QTest::newRow("smoothed " + n) << seed << 0.0005 << 1.0 << glass << plot << QPointF() << QRect() << argb;
            QTest::newRow("shifted " + n) << seed << 0.0 << 1.0 << glass << plot << QPointF(7, -3) << QRect() << argb;
            // A fractional translation checks that leaving out repeats still matches when vertices
            // do not sit on whole pixels.
            QTest::newRow("half shifted " + n) << seed << 0.0 << 1.0 << glass << plot << QPointF(0.5, 0.25) << QRect() << argb;
            // This row goes through Canvas, so the system clip and the widget offset both apply.
            QTest::newRow("system clip " + n) << seed << 0.0 << 1.0 << glass << plot << QPointF() << QRect(10, 10, 120, 90) << argb;
            QTest::newRow("rgb32 " + n) << seed << 0.0 << 1.0 << red << plot << QPointF() << QRect() << int(QImage::Format_RGB32);
            // The RGB16 and RGB32 rows cover raster formats other than premultiplied ARGB.
            QTest::newRow("rgb16 " + n) << seed << 0.0 << 1.0 << red << plot << QPointF() << QRect() << int(QImage::Format_RGB16);
        }
    }

    void repeats_left_out_change_no_pixel()
    {
        QFETCH(int, seed);
        QFETCH(double, window);
        QFETCH(double, pen_width);
        QFETCH(QColor, colour);
        QFETCH(QRect, clip);
        QFETCH(QPointF, shift);
        QFETCH(QRect, system_clip);
        QFETCH(int, format);

        // A walk in small steps that starts and ends inside the plot and
        // wanders near and beyond its edges, so that many points share a
        // pixel, also at both ends of the line.
        Axes axes = image_axes();
        Series s;
        s.set_axes(&axes.x, &axes.y);
        s.pen = QPen(QBrush(colour), pen_width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> step(-0.005, 0.005);
        std::uniform_int_distribution<int> pause(0, 9);
        double x = 0.25;
        double y = 0.5;
        for (int i = 0; i < 3000; ++i) {
            // Values 0..2 of 0..9 keep the point where it was, so about three points in ten repeat
            // their predecessor exactly.
            if (pause(random) > 2) {
                // x never decreases, and its steps are at most 0.0005, a tenth of a pixel on this
                // 200-pixel axis.
                x += std::abs(step(random)) * 0.1;
                // Wider y steps for some seeds push the walk beyond the plot edges.
                y += step(random) * 1.5 * (1 + seed % 3);
            }
            s.add_point(x, y);
        }
        int repeats = 0;
        const QPolygonF all = s.line_vertices(window);
        for (int i = 1; i < all.size(); ++i)
            repeats += all[i] == all[i - 1];
        // Requires more than a quarter of consecutive vertices to repeat, so the leaving-out path
        // is actually exercised.
        QVERIFY(repeats > all.size() / 4);

        const auto paint = [&](QPainter &painter, bool through_series) {
            // Translation and clip are set before drawing, so both draws meet the same painter
            // state.
            painter.translate(shift);
            if (!clip.isNull())
                painter.setClipRect(clip);
            if (through_series) {
                s.draw(&painter, false, window, 1, 96, false);
            } else {
                painter.setPen(s.pen);
                // Reference drawing: Qt's own polyline through every vertex, repeats included.
                painter.drawPolyline(all);
            }
        };
        const auto render = [&](bool through_series) {
            QImage image(200, 120, QImage::Format(format));
            image.fill(Qt::white);
            if (system_clip.isNull()) {
                QPainter painter(&image);
                paint(painter, through_series);
            } else {
                // A widget painting an exposed part only: the engine holds that
                // region as its system clip, and the widget sits at an offset.
                Canvas canvas([&](QPainter &painter) { paint(painter, through_series); });
                canvas.resize(190, 110);
                // Renders the canvas at offset (4, 3) with only the system_clip region exposed.
                canvas.render(&image, QPoint(4, 3), QRegion(system_clip), QWidget::RenderFlags());
            }
            return image;
        };
        const QImage plain = render(false);
        QImage blank(plain.size(), plain.format());
        blank.fill(Qt::white);
        // The reference must put some pixel in the image; otherwise a match would prove nothing.
        QVERIFY(plain != blank);
        QCOMPARE(render(true), plain);
    }

    // A drawing after one of a longer series shows none of the longer line.
    void draw_after_a_longer_series()
    {
        Axes axes;
        Series longer = make_series(axes, {});
        for (int i = 0; i < 2000; ++i)
            longer.add_point(i / 2000.0, 5 + 4 * std::sin(i / 50.0));
        const Series shorter = make_series(axes, {{0.1, 2}, {0.2, 8}, {0.3, 3}});
        const auto render = [&](const std::function<void(QPainter &)> &paint) {
            QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            paint(painter);
            return image;
        };
        // This image is dropped. Only what the series code keeps between draws could carry the
        // longer line into the next drawing.
        render([&](QPainter &painter) { longer.draw(&painter, false, 0, 1, 96, false); });
        const QImage drawn = render([&](QPainter &painter) { shorter.draw(&painter, false, 0, 1, 96, false); });
        const QImage plain = render([&](QPainter &painter) {
            painter.setPen(shorter.pen);
            // Reference: a plain polyline through the shorter series' unsmoothed vertices.
            painter.drawPolyline(shorter.line_vertices(0));
        });
        QCOMPARE(drawn, plain);
    }

    // A series keeps the pixels it drew and, under the same axes, mode,
    // window and painter, maps only the points appended since. Appends, axis
    // changes, clip changes and refills in random order must leave every
    // drawing as a series drawn for the first time draws it, vertex for
    // vertex and pixel for pixel.
    void cache_matches_a_rebuild_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("points_mode");
        QTest::addColumn<double>("window");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("pen_width");
        QTest::addColumn<bool>("clipped");
        const QColor red(Qt::red);
        const QColor glass(0, 0, 255, 100); // translucent: a pixel drawn twice shows
        for (int seed = 1; seed <= 4; ++seed) {
            const QByteArray n = QByteArray::number(seed);
            QTest::newRow("unsmoothed " + n) << seed << false << 0.0 << glass << 1.0 << true;
            QTest::newRow("unsmoothed opaque " + n) << seed << false << 0.0 << red << 1.0 << true;
            QTest::newRow("unsmoothed cosmetic " + n) << seed << false << 0.0 << glass << 0.0 << true;
            QTest::newRow("unsmoothed unclipped " + n) << seed << false << 0.0 << glass << 1.0 << false;
            QTest::newRow("unsmoothed wide pen " + n) << seed << false << 0.0 << glass << 3.0 << true;
            // A window of 0.004 spans less than one pixel column of the 200-pixel axis.
            QTest::newRow("smoothed " + n) << seed << false << 0.004 << glass << 1.0 << true;
            QTest::newRow("smoothed unclipped " + n) << seed << false << 0.004 << glass << 1.0 << false;
            // Window 0.7 lies beyond most of the walk's x range.
            QTest::newRow("window beyond the data " + n) << seed << false << 0.7 << glass << 1.0 << true;
            QTest::newRow("dots " + n) << seed << true << 0.0 << glass << 1.0 << true;
        }
    }

    void cache_matches_a_rebuild()
    {
        QFETCH(int, seed);
        QFETCH(bool, points_mode);
        QFETCH(double, window);
        QFETCH(QColor, colour);
        QFETCH(double, pen_width);
        QFETCH(bool, clipped);

        std::mt19937 random(seed);
        const auto uniform = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        // Returns true with the given percentage, drawing 0..99 from the shared generator.
        const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
        Axes axes = image_axes();
        QRect clip(20, 15, 160, 90);
        Series cached;
        cached.set_axes(&axes.x, &axes.y);
        cached.pen = QPen(QBrush(colour), pen_width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        // A walk in small steps with pauses, so that many points share a
        // pixel; some seeds start at or below 0 (windows of several points
        // even without smoothing) or step back now and then.
        double x = seed % 2 ? 0.25 : -0.002;
        double y = 0.5;
        const auto append = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (chance(70)) {
                    // Seed 4 sometimes steps back by 0.003, which leaves x unsorted.
                    x += seed == 4 && chance(3) ? -0.003 : uniform(0, 0.0005);
                    y += uniform(-0.008, 0.008);
                }
                cached.add_point(x, y);
            }
        };
        const auto rebuilt = [&] {
            Series fresh;
            // Shares the cached series' axes and pen, so only state cached between draws can make
            // the two differ.
            fresh.set_axes(cached.x_axis, cached.y_axis);
            fresh.pen = cached.pen;
            for (const QPointF &p : cached.points)
                fresh.add_point(p.x(), p.y());
            return fresh;
        };
        const auto render = [&](const Series &series) {
            QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            if (clipped)
                painter.setClipRect(clip);
            series.draw(&painter, points_mode, window, 1, 96, false);
            return image;
        };
        const auto pixels_of = [](const Series &series) {
            const Series::DrawnPixels drawn = series.drawn_pixels();
            return QVector<QPointF>(drawn.pixels, drawn.pixels + drawn.count);
        };
        const auto indexes_of = [](const Series &series) {
            const Series::DrawnPixels drawn = series.drawn_pixels();
            return QVector<int>(drawn.indexes, drawn.indexes + drawn.count);
        };

        append(50);
        int appends = 0;
        int rebuilds = 0;
        // Action 0..5 (six in ten) appends up to 80 points. 6 and 7 replace an axis, 8 moves the
        // clip, and 9 refills the series.
        for (int step = 0; step < 60; ++step) {
            const int action = std::uniform_int_distribution<int>(0, 9)(random);
            if (action < 6) {
                append(std::uniform_int_distribution<int>(0, 80)(random));
                ++appends;
            } else if (action == 6) {
                axes.x = make_axis(Axis::Bottom, uniform(-0.1, 0.3), uniform(0.5, 1.2),
                                   int(uniform(-20, 20)), int(uniform(100, 260)));
                ++rebuilds;
            } else if (action == 7) {
                axes.y = make_axis(Axis::Left, uniform(-0.5, 0.4), uniform(0.6, 1.5),
                                   int(uniform(90, 140)), int(uniform(60, 160)));
                ++rebuilds;
            } else if (action == 8) {
                clip = QRect(int(uniform(0, 40)), int(uniform(0, 30)), int(uniform(100, 170)),
                             int(uniform(60, 90)));
                ++rebuilds;
            } else {
                // Emptied and filled again with as many points, the first one moved.
                const int count = cached.points.size();
                cached.points.clear();
                x += 0.001;
                append(count);
                ++rebuilds;
            }
            const Series fresh = rebuilt();
            const QImage expected = render(fresh);
            QCOMPARE(render(cached), expected);
            // Checks the kept pixels and their point indexes entry for entry, and whether the
            // entries stand for points, against the fresh series.
            QCOMPARE(pixels_of(cached), pixels_of(fresh));
            QCOMPARE(indexes_of(cached), indexes_of(fresh));
            QCOMPARE(cached.drawn_pixels().points, fresh.drawn_pixels().points);
        }
        // Makes sure the random sequence mixed enough appends and invalidating changes to test
        // both paths.
        QVERIFY(appends > 20 && rebuilds > 5);
        // The final state must have drawn something, so the comparisons were not all of empty
        // arrays.
        QVERIFY(cached.drawn_pixels().count > 0);
    }

    // Ticking smoothing on and off under unchanged axes redraws with the new
    // window each time, as a series drawn for the first time does.
    void window_change_alone_redraws_data()
    {
        QTest::addColumn<bool>("clipped");
        QTest::newRow("clipped") << true;
        QTest::newRow("unclipped") << false;
    }

    void window_change_alone_redraws()
    {
        QFETCH(bool, clipped);
        Axes axes = image_axes();
        Series cached = make_series(axes, wavy_points(400, 0.0));
        const double smoothing = 0.05;
        // Guards that the two windows really give different lines, so reusing the old vertices
        // would fail.
        QVERIFY(cached.line_vertices(0) != cached.line_vertices(smoothing));
        for (const double window : {0.0, smoothing, 0.0, smoothing}) {
            draws_as_new(cached, axes, window, clipped);
            // Stops at the first failure instead of piling up further messages.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A series emptied and filled again with its old first point, or with its
    // old last point at the same place, is drawn afresh: one end alone does
    // not tell a refill from an append.
    void refill_sharing_one_end_redraws_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("added");
        QTest::addColumn<double>("window");
        for (const double window : {0.0, 0.03}) {
            const QByteArray w = window == 0 ? "unsmoothed" : "smoothed";
            QTest::newRow("first point kept, " + w) << "first" << 0 << window;
            QTest::newRow("first point kept, longer, " + w) << "first" << 30 << window;
            QTest::newRow("last point kept, " + w) << "last" << 0 << window;
            QTest::newRow("last point kept, longer, " + w) << "last" << 30 << window;
        }
    }

    void refill_sharing_one_end_redraws()
    {
        QFETCH(QString, kept);
        QFETCH(int, added);
        QFETCH(double, window);
        Axes axes = image_axes();
        const QVector<QPointF> before = wavy_points(200, 0.0);
        Series cached = make_series(axes, before);
        // The first draw fills the series' kept pixels before the refill.
        render_line(cached, window, false);

        // Every point moves but the one kept; a longer refill goes on past it.
        QVector<QPointF> after = wavy_points(200 + added, 0.3);
        // Index 199 is the old last point; with 30 points added it is no longer the last.
        const int kept_index = kept == "first" ? 0 : before.size() - 1;
        after[kept_index] = before.at(kept_index);
        cached.points.clear();
        for (const QPointF &p : after)
            cached.add_point(p.x(), p.y());

        draws_as_new(cached, axes, window, false);
    }

    // The pixels of the last draw answer a nearest-point search as mapping
    // every point would: the first point at the least distance.
    void drawn_pixels_find_the_nearest_point_data()
    {
        QTest::addColumn<bool>("points_mode");
        QTest::addColumn<double>("window");
        QTest::addColumn<bool>("start_at_zero");
        QTest::addColumn<bool>("are_points");
        // are_points tells whether drawn entries stand for single points; it is false where
        // windows average several points.
        QTest::newRow("unsmoothed") << false << 0.0 << false << true;
        QTest::newRow("dots") << true << 0.0 << false << true;
        QTest::newRow("window beyond the data") << false << 2.0 << false << true;
        QTest::newRow("smoothed") << false << 0.01 << false << false;
        // Points at x 0 share the first window, which averages them.
        QTest::newRow("unsmoothed from zero") << false << 0.0 << true << false;
    }

    void drawn_pixels_find_the_nearest_point()
    {
        QFETCH(bool, points_mode);
        QFETCH(double, window);
        QFETCH(bool, start_at_zero);
        QFETCH(bool, are_points);
        Axes axes = image_axes();
        Series s;
        s.set_axes(&axes.x, &axes.y);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> step(-0.004, 0.004);
        double x = start_at_zero ? 0 : 0.1;
        double y = 0.5;
        if (start_at_zero) {
            s.add_point(0, 0.2);
            s.add_point(0, 0.8);
        }
        for (int i = 0; i < 2000; ++i) {
            x += std::abs(step(random)) * 0.1;
            y += step(random);
            s.add_point(x, y);
        }
        // A series never drawn reports no pixels.
        QCOMPARE(s.drawn_pixels().count, 0); // nothing drawn yet
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setClipRect(QRect(10, 10, 180, 100));
        s.draw(&painter, points_mode, window, 1, 96, false);
        painter.end();

        const Series::DrawnPixels drawn = s.drawn_pixels();
        QVERIFY(drawn.count > 0);
        QCOMPARE(drawn.points, are_points);
        if (!are_points)
            return;
        // Unsmoothed lines leave out repeated pixels, so there are fewer entries than points. Dots
        // and smoothed rows pass this check anyway.
        QVERIFY(drawn.count < s.points.size() || points_mode || window > 0); // repeats left out
        for (int k = 1; k < drawn.count; ++k)
            QVERIFY(drawn.indexes[k] >= drawn.indexes[k - 1]);
        // Uses 64-bit arithmetic so that clamped pixels near 2^30 do not overflow when squared.
        const auto squared = [](QPoint a, QPoint b) {
            const qint64 dx = a.x() - b.x();
            const qint64 dy = a.y() - b.y();
            return dx * dx + dy * dy;
        };
        for (int probe = 0; probe < 300; ++probe) {
            // Probes also reach 10 pixels beyond the image on each side.
            const QPoint p(int(random() % 220) - 10, int(random() % 140) - 10);
            int best_point = -1;
            qint64 best = std::numeric_limits<qint64>::max();
            for (int i = 0; i < s.points.size(); ++i) {
                const qint64 d = squared(p, s.to_pixel(s.points[i].x(), s.points[i].y()));
                // Strict less keeps the first point among those at equal distance; the drawn
                // search below does the same.
                if (d < best) {
                    best = d;
                    best_point = i;
                }
            }
            int best_entry = -1;
            qint64 best_drawn = std::numeric_limits<qint64>::max();
            for (int k = 0; k < drawn.count; ++k) {
                const qint64 d = squared(p, drawn.pixels[k].toPoint());
                if (d < best_drawn) {
                    best_drawn = d;
                    best_entry = k;
                }
            }
            QCOMPARE(best_drawn, best);
            // The nearest drawn entry must report the same least distance and the same point index
            // as a search over every point.
            QCOMPARE(drawn.indexes[best_entry], best_point);
        }
        // Moving an axis makes the pixels stale.
        axes.x.length = 199;
        // Changing an axis length after the draw leaves drawn_pixels with no entries.
        QCOMPARE(s.drawn_pixels().count, 0);
    }

    void set_axes_binds()
    {
        Axis top(Axis::Top);
        Axis right(Axis::Right);
        Series s;
        // Top for x and Right for y are accepted without ending the process.
        s.set_axes(&top, &right);
        QCOMPARE(s.x_axis, &top);
        QCOMPARE(s.y_axis, &right);
    }

    void wrong_side_ends_the_process_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QByteArray>("message");
        // The message goes to standard output, followed by the termination notice.
        const QByteArray end = "the application will now terminate\n";
        const QByteArray x = "Series::Series(): x_axis must be top or bottom\n" + end;
        const QByteArray y = "Series::Series(): y_axis must be left or right\n" + end;
        QTest::newRow("x on left") << "x-left" << x;
        QTest::newRow("x on right") << "x-right" << x;
        QTest::newRow("y on bottom") << "y-bottom" << y;
        QTest::newRow("y on top") << "y-top" << y;
        // With both sides wrong, only the x message appears, so x is checked first.
        QTest::newRow("both wrong: x first") << "both" << x;
        // A null x axis fails the same check as a wrong side.
        QTest::newRow("no x axis") << "x-null" << x;
    }

    void wrong_side_ends_the_process()
    {
        QFETCH(QString, side);
        QFETCH(QByteArray, message);
        std::unique_ptr<QProcess> child(start_fatal_child(side));
        QVERIFY(child->waitForStarted(wait_bound_ms));
        child->closeWriteChannel(); // end of input: the wait cannot hang
        QVERIFY(child->waitForFinished(wait_bound_ms));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        // Exit code 1 with a normal exit, not a crash.
        QCOMPARE(child->exitCode(), 1);
        // Standard output must hold exactly the message and nothing else.
        QCOMPARE(child->readAllStandardOutput(), message);
    }

    void wrong_side_waits_for_a_line_after_white_space()
    {
        std::unique_ptr<QProcess> child(start_fatal_child(QStringLiteral("x-left")));
        QVERIFY(child->waitForStarted(wait_bound_ms));
        // Lines holding only spaces and tabs count as blank.
        child->write("\n  \n\t");
        // Blank lines do not end the wait...
        QVERIFY(!child->waitForFinished(300));
        // ...a line does, with the input still open.
        child->write("ok\n");
        // A line with text ends the wait even though the write channel stays open.
        QVERIFY(child->waitForFinished(wait_bound_ms));
        QCOMPARE(child->exitCode(), 1);
        QVERIFY(child->readAllStandardOutput().startsWith("Series::Series(): x_axis"));
    }
};

// The child side of wrong_side_ends_the_process: bind, which must not return.
static int run_fatal_child(const QByteArray &side)
{
    // The axes live on the stack; the binding is expected to end the process before returning.
    Axis top(Axis::Top);
    Axis bottom(Axis::Bottom);
    Axis left(Axis::Left);
    Axis right(Axis::Right);
    Series series;
    if (side == "x-left")
        series.set_axes(&left, &left);
    else if (side == "x-right")
        series.set_axes(&right, &left);
    else if (side == "y-bottom")
        series.set_axes(&bottom, &bottom);
    else if (side == "y-top")
        series.set_axes(&top, &top);
    else if (side == "both")
        series.set_axes(&left, &top);
    else if (side == "x-null")
        series.set_axes(nullptr, &left);
    // Reached only if set_axes returns or the side is not recognised; the parent expects exit code
    // 1, so exit code 0 here counts as failure.
    return 0;
}

int main(int argc, char *argv[])
{
    // Checked before QApplication exists, so the child process never creates one.
    if (qEnvironmentVariableIsSet(fatal_variable))
        return run_fatal_child(qgetenv(fatal_variable));
    QApplication app(argc, argv);
    // Fixes the application to 96 dpi, the value the drawing tests pass to draw.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSeries test;
    // Runs the private slots in declaration order, calling each _data function before its test.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_series.moc"
