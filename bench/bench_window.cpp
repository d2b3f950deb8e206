// One repaint of both chart canvases of the main window, nearest-point search
// included, in the steady state of a live test: 8 stations x 5 cycles of
// 36,000 points (1.44 million points per chart), one new point per series
// since the last paint, 1600 x 500 canvases, smoothing off and on.
//   ours:  the canvases' paint (white fill, LineChart::draw, end labels,
//          nearest point with its marker and tooltip);
//   floor: the same picture's least work: white fill, frame, ticks, grid and
//          titles, and drawPolyline of the vertices the drawing kept.
// Repeated runs of both, interleaved; prints the median time and the median,
// min and max of the ratio ours/floor.

#include "app/mainwindow.h"
#include "charts/linechart.h"
#include "charts/paintbox.h"
#include "charts/processcharts.h"
#include "settings/settings.h"
#include "station/testcycle.h"
#include "station/teststation.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int stations = 8;
constexpr int cycles = 5;
constexpr int points_per_cycle = 36000;
constexpr int repetitions = 15;
constexpr int paints_per_repetition = 10;
const QSize canvas_size(1600, 500);

struct Chart
{
    PaintBox *canvas;
    LineChart *chart;
    char kind;
};

void fill_station(TestStation &station, int index, std::mt19937 &random)
{
    std::uniform_int_distribution<int> noise(-1, 1);
    station.color_combo.setCurrentIndex(index % station_color_count);
    for (int c = 0; c < cycles; ++c) {
        station.start_new_cycle();
        TestCycle *cycle = station.current_cycle;
        const double amps = 2.0 + 0.05 * index;
        double ah = 0;
        for (int second = 0; second < points_per_cycle; ++second) {
            const double f = double(second) / points_per_cycle;
            ah += amps / 3600;
            double volts = 12.55 - 1.3 * f - 0.35 * (1 - std::exp(-40 * f)) - 2.0 * std::pow(f, 14) - 0.05 * c;
            volts = std::round(volts * 100 + noise(random) * (second % 7 == 0)) / 100;
            cycle->voltage_series.add_point(ah, volts);
            // The load holds its current; the reading flips by a tenth now and then.
            cycle->current_series.add_point(ah, std::round((amps + 0.1 * noise(random) * (second % 97 == 0)) * 10) / 10);
        }
    }
}

// The next second of every discharge.
void append_points()
{
    for (TestStation *station : test_stations)
        for (TestCycle *cycle : station->cycles) {
            for (Series *s : {&cycle->voltage_series, &cycle->current_series}) {
                const QPointF last = s->points.last();
                s->add_point(last.x() + 2.0 / 3600, last.y());
            }
        }
}

void paint_ours(const Chart &c, QImage &image)
{
    QPainter painter(&image);
    emit c.canvas->sig_paint(&painter, QRect(QPoint(0, 0), canvas_size));
}

// What the drawing kept, to be drawn again with nothing else.
struct FloorScene
{
    std::vector<std::pair<QPen, QPolygonF>> lines;
};

FloorScene floor_scene(MainWindow &window, const Chart &c)
{
    FloorScene scene;
    for (Series *s : window.collect_chart_series(c.kind)) {
        const Series::DrawnPixels drawn = s->drawn_pixels();
        scene.lines.emplace_back(s->pen, QPolygonF(QVector<QPointF>(drawn.pixels, drawn.pixels + drawn.count)));
    }
    return scene;
}

void paint_floor(const Chart &c, const FloorScene &scene, QImage &image)
{
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    LineChart &chart = *c.chart;
    const int left = chart.bottom_axis.origin;
    const int right = left + chart.bottom_axis.length - 1;
    const int bottom = chart.left_axis.origin;
    const int top = bottom - chart.left_axis.length + 1;
    painter.setPen(chart.frame_pen);
    painter.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    chart.draw_ticks_and_grid(&painter, left, top, right, bottom, 96, false);
    chart.draw_axis_titles(&painter, 0, 0, canvas_size.width() - 1, canvas_size.height() - 1);
    painter.setClipRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    for (const auto &line : scene.lines) {
        painter.setPen(line.first);
        painter.drawPolyline(line.second);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings_dir;
    Settings::set_directory_override(settings_dir.filePath(QStringLiteral("Settings")));
    MainWindow window;
    window.refresh_timer.stop();
    window.blink_timer.stop();

    std::mt19937 random(20240601);
    for (int i = 0; i < stations; ++i)
        fill_station(*new TestStation(nullptr, nullptr), i, random);

    const Chart charts[] = {{window.voltage_canvas, &voltage_chart, 'V'}, {window.lower_canvas, &current_chart, 'I'}};
    for (const Chart &c : charts)
        c.canvas->resize(canvas_size);
    // The cursor in the middle of the voltage chart: its search runs in full.
    // With --no-search it stays off both canvases, to show what the search costs.
    const bool search = !app.arguments().contains(QStringLiteral("--no-search"));
    QCursor::setPos(window.voltage_canvas->mapToGlobal(search ? QPoint(800, 250) : QPoint(-10, -10)));
    QImage image(canvas_size, QImage::Format_ARGB32_Premultiplied);

    std::printf("%d stations x %d cycles x %d points per chart, %dx%d, %d repetitions of %d paints of both "
                "canvases, nearest-point search %s\n",
                stations, cycles, points_per_cycle, canvas_size.width(), canvas_size.height(), repetitions,
                paints_per_repetition, search ? "on" : "off");
    for (bool smoothing : {false, true}) {
        window.ui->cbSmoothVoltageChart->setChecked(smoothing);
        window.ui->cbSmoothCurrentChart->setChecked(smoothing);
        for (int i = 0; i < 3; ++i) // steady state: the caches are built
            for (const Chart &c : charts)
                paint_ours(c, image);
        std::vector<FloorScene> scenes;
        for (const Chart &c : charts)
            scenes.push_back(floor_scene(window, c));

        std::vector<double> ours_ms;
        std::vector<double> floor_ms;
        std::vector<double> ratios;
        QElapsedTimer timer;
        for (int r = 0; r < repetitions; ++r) {
            qint64 ours = 0;
            for (int i = 0; i < paints_per_repetition; ++i) {
                append_points();
                timer.start();
                for (const Chart &c : charts)
                    paint_ours(c, image);
                ours += timer.nsecsElapsed();
            }
            timer.start();
            for (int i = 0; i < paints_per_repetition; ++i)
                for (size_t k = 0; k < 2; ++k)
                    paint_floor(charts[k], scenes[k], image);
            const qint64 floor = timer.nsecsElapsed();
            ours_ms.push_back(ours / 1e6 / paints_per_repetition);
            floor_ms.push_back(floor / 1e6 / paints_per_repetition);
            ratios.push_back(double(ours) / double(floor));
        }
        std::printf("smoothing %-3s: ours %.2f ms, floor %.2f ms per repaint of both (budget 100 ms); "
                    "ours/floor median %.2f (min %.2f, max %.2f)\n",
                    smoothing ? "on" : "off", median(ours_ms), median(floor_ms), median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    }
    qDeleteAll(QList<TestStation *>(test_stations));
    return 0;
}
