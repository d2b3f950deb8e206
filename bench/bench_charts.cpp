// Draws what the voltage chart shows after a long day: 4 stations x 3 cycles
// of a ten-hour discharge of a 12 V pack logged once a second, 12 series of 36,000 points,
// into a 1600 x 500 image. Measures, side by side:
//   ours:  LineChart::draw, unsmoothed (window 0) and smoothed (0.2 Ah);
//   floor: QPainter::drawPolyline of the same pixel vertices, nothing else;
//   peer:  QCustomPlot drawing the same 12 graphs, aliased like ours.
// Then prints the ratios ours/floor and ours/peer.

#include "charts/linechart.h"
#include "charts/series.h"

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int stations = 4;
constexpr int cycles = 3;
constexpr int points_per_cycle = 36000;
const QRect bounds(0, 0, 1600, 500);
constexpr int dpi = 96;

struct Scene
{
    LineChart chart;
    std::vector<std::unique_ptr<Series>> owned;
    QList<Series *> series;
    QImage image{bounds.size(), QImage::Format_ARGB32_Premultiplied};

    Scene()
    {
        chart.top_axis.label = QStringLiteral("Voltage");
        chart.bottom_axis.label = QStringLiteral("Amp Hours");
        chart.left_axis.label = QStringLiteral("Volts");
        chart.bottom_axis.include_min = 0;
        chart.left_axis.include_min = 0;
        std::mt19937 random(20240601);
        std::uniform_real_distribution<double> spread(-0.05, 0.05);
        std::uniform_int_distribution<int> noise(-1, 1);
        const QColor colours[] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
        for (int station = 0; station < stations; ++station) {
            for (int cycle = 0; cycle < cycles; ++cycle) {
                auto s = std::make_unique<Series>();
                s->pen.setColor(colours[station]);
                s->name = QStringLiteral("Station %1:%2").arg(station + 1).arg(cycle + 1);
                const double amps = 2.0 * (1 + spread(random));
                double amp_hours = 0;
                for (int second = 0; second < points_per_cycle; ++second) {
                    const double f = double(second) / points_per_cycle;
                    amp_hours += amps / 3600;
                    // A 12 V pack under a steady load: a quick sag, a long
                    // slope and the knee at the end.
                    double volts = 12.55 - 1.3 * f - 0.35 * (1 - std::exp(-40 * f))
                                   - 2.0 * std::pow(f, 14) - 0.05 * cycle;
                    // The tester reports hundredths and jitters by one of them.
                    volts = std::round(volts * 100 + noise(random) * (second % 7 == 0)) / 100;
                    s->add_point(amp_hours, volts);
                }
                series.append(s.get());
                owned.push_back(std::move(s));
            }
        }
    }

    void draw_ours(double window)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.draw(series, &painter, bounds, 0.5 * dpi, false, window, dpi / 64, dpi, false,
                   nullptr);
    }
};

Scene &scene()
{
    static Scene instance;
    return instance;
}

// The vertices that LineChart::draw hands to the painter, for the axes of a
// drawing with this window.
std::vector<QPolygonF> vertices_for(double window)
{
    Scene &s = scene();
    s.draw_ours(window);
    std::vector<QPolygonF> all;
    for (const Series *series : s.series)
        all.push_back(series->line_vertices(window));
    return all;
}

void bench_ours(benchmark::State &state, double window)
{
    Scene &s = scene();
    for (auto _ : state) {
        s.draw_ours(window);
        benchmark::DoNotOptimize(s.image.constBits());
    }
}

void bench_floor(benchmark::State &state, double window)
{
    Scene &s = scene();
    const std::vector<QPolygonF> vertices = vertices_for(window);
    for (auto _ : state) {
        s.image.fill(Qt::white);
        QPainter painter(&s.image);
        for (size_t i = 0; i < vertices.size(); ++i) {
            painter.setPen(s.series[int(i)]->pen);
            painter.drawPolyline(vertices[i]);
        }
        painter.end();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}

void bench_peer(benchmark::State &state)
{
    Scene &s = scene();
    s.draw_ours(0);
    QCustomPlot plot;
    plot.resize(bounds.size());
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.xAxis->setLabel(s.chart.bottom_axis.label);
    plot.yAxis->setLabel(s.chart.left_axis.label);
    plot.xAxis->setRange(s.chart.bottom_axis.min, s.chart.bottom_axis.max);
    plot.yAxis->setRange(s.chart.left_axis.min, s.chart.left_axis.max);
    for (const Series *series : s.series) {
        QCPGraph *graph = plot.addGraph();
        graph->setPen(series->pen);
        QVector<double> xs, ys;
        for (const QPointF &p : series->points) {
            xs.append(p.x());
            ys.append(p.y());
        }
        graph->setData(xs, ys, true);
    }
    for (auto _ : state) {
        s.image.fill(Qt::white);
        QCPPainter painter(&s.image);
        plot.toPainter(&painter, bounds.width(), bounds.height());
        painter.end();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}

// Keeps the real time per iteration of every benchmark by name: the median
// of its repetitions when there are several, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    std::map<std::string, double> medians;
    std::map<std::string, std::vector<double>> times;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                times[name].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double time_of(const std::string &name)
    {
        if (medians.count(name))
            return medians[name];
        std::vector<double> &t = times[name];
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
};

} // namespace

BENCHMARK_CAPTURE(bench_ours, unsmoothed, 0.0)->Name("ours_unsmoothed")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_floor, unsmoothed, 0.0)->Name("floor_unsmoothed")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_ours, smoothed, 0.2)->Name("ours_smoothed")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_floor, smoothed, 0.2)->Name("floor_smoothed")->Unit(benchmark::kMillisecond);
BENCHMARK(bench_peer)->Name("peer_qcustomplot")->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ratio = [&](const char *a, const char *b) {
        const double ta = reporter.time_of(a);
        const double tb = reporter.time_of(b);
        if (ta > 0 && tb > 0)
            std::printf("%-18s / %-18s = %.2f\n", a, b, ta / tb);
    };
    std::printf("\nRatios of wall time per drawing:\n");
    ratio("ours_unsmoothed", "floor_unsmoothed");
    ratio("ours_smoothed", "floor_smoothed");
    ratio("ours_unsmoothed", "peer_qcustomplot");
    ratio("ours_smoothed", "peer_qcustomplot");
    return 0;
}
