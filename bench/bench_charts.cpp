// Draws what the voltage chart shows after a long day: 4 stations x 3 cycles
// of a ten-hour discharge of a 12 V pack logged once a second, 12 series of
// 36,000 points, into a 1600 x 500 image. Three scenes:
//   steady:   a repaint with unchanged axes after one new point per series,
//             as a live test refreshes 3 to 10 times a second;
//   cold:     the axes changed (the plot one pixel shorter or taller), so
//             every point is mapped afresh;
//   smoothed: cold, with the 0.2 Ah window.
// Each is measured three ways, side by side:
//   ours:  LineChart::draw;
//   floor: the least any drawing of the same picture must do: the painter
//          calls ours makes (frame, tick labels, grid, titles, and the
//          polylines of exactly the vertices ours keeps), worked out once
//          and replayed on the same image with the same pens, fonts and clip;
//   peer:  QCustomPlot drawing the same 12 graphs of raw points, aliased like
//          ours, with its default adaptive sampling (not for the smoothed
//          scene: it would draw another picture).
// Then prints the ratios ours/floor and ours/peer, per repetition paired.

#include "charts/linechart.h"
#include "charts/series.h"
#include "ratioreporter.h"
#include "support/recordingdevice.h"

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int stations = 4;
constexpr int cycles = 3;
constexpr int points_per_cycle = 36000;
const QSize image_size(1600, 500);
// A cold drawing alternates between these: the plot's height differs by one
// pixel, so every vertical mapping differs.
const QRect bounds[2] = {QRect(QPoint(0, 0), image_size), QRect(0, 0, 1600, 499)};
constexpr int dpi = 96;
constexpr double smoothing = 0.2;
constexpr double amps = 2.0;

struct Curve
{
    QColor colour;
    QString name;
    QVector<QPointF> points;
};

// The data of the scene, made once.
const std::vector<Curve> &curves()
{
    static const std::vector<Curve> made = [] {
        std::vector<Curve> all;
        std::mt19937 random(20240601);
        std::uniform_real_distribution<double> spread(-0.05, 0.05);
        std::uniform_int_distribution<int> noise(-1, 1);
        const QColor colours[] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
        for (int station = 0; station < stations; ++station) {
            for (int cycle = 0; cycle < cycles; ++cycle) {
                Curve c;
                c.colour = colours[station];
                c.name = QStringLiteral("Station %1:%2").arg(station + 1).arg(cycle + 1);
                const double current = amps * (1 + spread(random));
                double amp_hours = 0;
                for (int second = 0; second < points_per_cycle; ++second) {
                    const double f = double(second) / points_per_cycle;
                    amp_hours += current / 3600;
                    // A 12 V pack under a steady load: a quick sag, a long
                    // slope and the knee at the end.
                    double volts = 12.55 - 1.3 * f - 0.35 * (1 - std::exp(-40 * f))
                                   - 2.0 * std::pow(f, 14) - 0.05 * cycle;
                    // The tester reports hundredths and jitters by one of them.
                    volts = std::round(volts * 100 + noise(random) * (second % 7 == 0)) / 100;
                    c.points.append(QPointF(amp_hours, volts));
                }
                all.push_back(c);
            }
        }
        return all;
    }();
    return made;
}

// The chart and its series, made afresh for every run of a benchmark so that
// every run starts from the same points.
struct Scene
{
    LineChart chart;
    std::vector<std::unique_ptr<Series>> owned;
    QList<Series *> series;
    QImage image{image_size, QImage::Format_ARGB32_Premultiplied};

    Scene()
    {
        chart.top_axis.label = QStringLiteral("Voltage");
        chart.bottom_axis.label = QStringLiteral("Amp Hours");
        chart.left_axis.label = QStringLiteral("Volts");
        chart.bottom_axis.include_min = 0;
        chart.left_axis.include_min = 0;
        for (const Curve &c : curves()) {
            auto s = std::make_unique<Series>();
            s->pen.setColor(c.colour);
            s->name = c.name;
            for (const QPointF &p : c.points)
                s->add_point(p.x(), p.y());
            series.append(s.get());
            owned.push_back(std::move(s));
        }
    }

    void draw_on(QPainter &painter, QRect where, double window)
    {
        chart.draw(series, &painter, where, 0.5 * dpi, false, window, dpi / 64, dpi, false, nullptr);
    }

    void draw(QRect where, double window)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        draw_on(painter, where, window);
    }

    // The next second of every discharge: one point per series.
    void append_one_point()
    {
        for (Series *s : qAsConst(series)) {
            const QPointF last = s->points.last();
            s->add_point(last.x() + amps / 3600, last.y());
        }
    }
};

// One painter call of a drawing with the state it needs, set only where it
// differs from the call before.
struct Call
{
    PaintRecord record;
    bool set_pen = true;
    bool set_brush = true;
    bool set_font = true;
    bool set_state = true; // transform and clip
};

// The painter calls of our drawing of the scene as it is now: everything but
// the curves as recorded from the drawing, the curves as the vertices it kept.
std::vector<Call> calls_of(Scene &scene, QRect where, double window)
{
    scene.draw(where, window);
    QVector<QPolygonF> kept;
    for (const Series *s : qAsConst(scene.series)) {
        const Series::DrawnPixels drawn = s->drawn_pixels();
        kept.append(QPolygonF(QVector<QPointF>(drawn.pixels, drawn.pixels + drawn.count)));
    }
    // The recording device has the image's size and resolution; it lays the
    // chart out the same, and the curves' vertices come from the image drawing.
    RecordingDevice device(image_size, scene.image.logicalDpiX());
    {
        QPainter painter(&device);
        scene.draw_on(painter, where, window);
    }
    std::vector<Call> calls;
    int curve = 0;
    for (const PaintRecord &r : qAsConst(device.records)) {
        Call c;
        c.record = r;
        if (r.kind == PaintRecord::Polyline) {
            c.record.points = kept[curve++];
        }
        if (!calls.empty()) {
            const PaintRecord &before = calls.back().record;
            c.set_pen = r.pen != before.pen;
            c.set_brush = r.brush != before.brush;
            c.set_font = r.font != before.font;
            c.set_state = r.transform != before.transform || r.clipping != before.clipping
                          || r.clip != before.clip;
        }
        calls.push_back(c);
    }
    return calls;
}

void replay(QImage &image, const std::vector<Call> &calls)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const Call &c : calls) {
        const PaintRecord &r = c.record;
        if (c.set_state) {
            painter.resetTransform();
            if (r.clipping)
                painter.setClipRect(r.clip.toAlignedRect());
            else
                painter.setClipping(false);
            painter.setTransform(r.transform);
        }
        if (c.set_pen)
            painter.setPen(r.pen);
        if (c.set_brush)
            painter.setBrush(r.brush);
        if (c.set_font)
            painter.setFont(r.font);
        switch (r.kind) {
        case PaintRecord::Polyline:
            painter.drawPolyline(r.points);
            break;
        case PaintRecord::Rects:
            for (const QRectF &rect : r.rects)
                painter.drawRect(rect.toRect()); // ours draws whole-pixel rectangles
            break;
        case PaintRecord::Lines:
            for (int i = 0; i + 1 < r.points.size(); i += 2)
                painter.drawLine(r.points[i].toPoint(), r.points[i + 1].toPoint());
            break;
        case PaintRecord::Text:
            painter.drawText(r.position, r.text);
            break;
        default:
            break;
        }
    }
}

// QCustomPlot with the scene's graphs on our axes' ranges.
struct Peer
{
    QCustomPlot plot;

    explicit Peer(Scene &scene)
    {
        scene.draw(bounds[0], 0);
        plot.resize(image_size);
        plot.setNotAntialiasedElements(QCP::aeAll);
        plot.xAxis->setLabel(scene.chart.bottom_axis.label);
        plot.yAxis->setLabel(scene.chart.left_axis.label);
        plot.xAxis->setRange(scene.chart.bottom_axis.min, scene.chart.bottom_axis.max);
        plot.yAxis->setRange(scene.chart.left_axis.min, scene.chart.left_axis.max);
        for (const Series *s : qAsConst(scene.series)) {
            QCPGraph *graph = plot.addGraph();
            graph->setPen(s->pen);
            QVector<double> xs, ys;
            for (const QPointF &p : s->points) {
                xs.append(p.x());
                ys.append(p.y());
            }
            graph->setData(xs, ys, true);
        }
    }

    void draw(QImage &image, QSize size)
    {
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, size.width(), size.height());
    }
};

void steady_ours(benchmark::State &state)
{
    Scene scene;
    scene.draw(bounds[0], 0);
    for (auto _ : state) {
        scene.append_one_point();
        scene.draw(bounds[0], 0);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

void steady_floor(benchmark::State &state)
{
    Scene scene;
    const std::vector<Call> calls = calls_of(scene, bounds[0], 0);
    for (auto _ : state) {
        replay(scene.image, calls);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

void steady_peer(benchmark::State &state)
{
    Scene scene;
    Peer peer(scene);
    for (auto _ : state) {
        scene.append_one_point();
        for (int i = 0; i < scene.series.size(); ++i) {
            const QPointF last = scene.series[i]->points.last();
            peer.plot.graph(i)->addData(last.x(), last.y());
        }
        peer.draw(scene.image, image_size);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

void cold_ours(benchmark::State &state, double window)
{
    Scene scene;
    int n = 0;
    for (auto _ : state) {
        scene.draw(bounds[++n % 2], window);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

void cold_floor(benchmark::State &state, double window)
{
    Scene scene;
    const std::vector<Call> calls[2] = {calls_of(scene, bounds[0], window),
                                        calls_of(scene, bounds[1], window)};
    int n = 0;
    for (auto _ : state) {
        replay(scene.image, calls[++n % 2]);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

void cold_peer(benchmark::State &state)
{
    Scene scene;
    Peer peer(scene);
    int n = 0;
    for (auto _ : state) {
        peer.draw(scene.image, bounds[++n % 2].size());
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

// The floor must draw our picture: compares the replay with our drawing.
void check_floor_draws_ours()
{
    for (const double window : {0.0, smoothing}) {
        for (const QRect &where : bounds) {
            Scene scene;
            const std::vector<Call> calls = calls_of(scene, where, window);
            scene.draw(where, window);
            QImage floor(image_size, QImage::Format_ARGB32_Premultiplied);
            replay(floor, calls);
            long vertices = 0;
            for (const Series *s : qAsConst(scene.series))
                vertices += s->drawn_pixels().count;
            std::printf("window %.1f, %d x %d: %ld of %d points kept as vertices; floor %s our picture\n",
                        window, where.width(), where.height(), vertices, stations * cycles * points_per_cycle,
                        floor == scene.image ? "draws" : "DOES NOT DRAW");
        }
    }
}

} // namespace

BENCHMARK(steady_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(steady_floor)->Unit(benchmark::kMillisecond);
BENCHMARK(steady_peer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cold_ours, unsmoothed, 0.0)->Name("cold_ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cold_floor, unsmoothed, 0.0)->Name("cold_floor")->Unit(benchmark::kMillisecond);
BENCHMARK(cold_peer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cold_ours, smoothed, smoothing)->Name("smoothed_ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cold_floor, smoothed, smoothing)->Name("smoothed_floor")->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    check_floor_draws_ours();
    std::vector<char *> arguments = default_benchmark_arguments(argc, argv);
    int count = int(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nRatios of wall time per drawing, repetitions paired:\n");
    reporter.print_ratio("steady_ours", "steady_floor", 1.1);
    reporter.print_ratio("steady_ours", "steady_peer", 0.6);
    reporter.print_ratio("cold_ours", "cold_floor", 1.5);
    reporter.print_ratio("cold_ours", "cold_peer", 1.0);
    reporter.print_ratio("smoothed_ours", "smoothed_floor", 1.5);
    return 0;
}
