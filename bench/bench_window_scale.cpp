// The window with many live stations: 32 testers simulated on
// pseudo-terminals by a child process at 10 lines a second each, 32
// stations discharging with 3 cycles of 36,000 points each, both charts
// refreshing at 10 Hz, the cursor over the voltage chart. Prints the CPU
// share of one core this process took (and the simulators' apart), and how
// long a click on a cycle box took to reach the screen.

#include "app/mainwindow.h"
#include "charts/paintbox.h"
#include "device/kelvane.h"
#include "settings/settings.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include "support/simulatedtester.h"
#include "support/stationlogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Measures the main window under load. A forked child runs 32 simulated testers and writes their
// pseudo-terminal slave names to a pipe. The parent, which makes its QApplication only after the
// fork, builds one station per name with prefilled cycles, lets the window settle for three
// seconds, then runs the event loop for measure_s seconds with the cursor over the voltage chart.
// A handler on the voltage canvas's paint signal counts paints and times the first paint after a
// cycle box click halfway through. CPU use comes from getrusage, for the child only after it is
// terminated and reaped.
constexpr int testers = 32;
constexpr int cycles = 3;
constexpr int points_per_cycle = 36000;
constexpr int measure_s = 20;

// Adds user and system time. RUSAGE_CHILDREN counts only children that have ended and been waited
// for, which is why main reaps the child before reading it.
double cpu_seconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The child: the testers, their slave names on the pipe, then streaming.
int run_testers(int argc, char *argv[], int out)
{
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<SimulatedTester>> sims;
    QByteArray names;
    for (int i = 0; i < testers; ++i) {
        auto sim = std::make_unique<SimulatedTester>();
        sim->id_text = QString::number(i + 1);
        sim->capacity_ah = 1000; // never runs flat during the run
        names += sim->slave_name().toUtf8() + '\n';
        sim->start_streaming(100);
        sims.push_back(std::move(sim));
    }
    // The names go out in one write before the event loop starts. Closing out then gives the
    // parent end of file, which ends its read loop.
    if (write(out, names.constData(), size_t(names.size())) != names.size())
        return 1;
    close(out);
    return app.exec();
}

void fill(Series &series, double y0, double slope)
{
    // x steps by 2/3600 Ah per point, 2 A logged once a second, so point 35,999 sits near 20 Ah. y
    // falls linearly from y0 toward y0 - slope, e.g. 12.6 toward 11.1 for slope 1.5.
    for (int i = 0; i < points_per_cycle; ++i)
        series.add_point(i * 2.0 / 3600, y0 - slope * i / points_per_cycle);
}

} // namespace

int main(int argc, char *argv[])
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        return run_testers(argc, argv, pipe_fds[1]);
    }
    // The parent must drop its own write end, or read would never return 0 and the loop below
    // would block.
    close(pipe_fds[1]);
    QByteArray names;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        names.append(buffer, int(got));
    close(pipe_fds[0]);

    QApplication app(argc, argv);
    QTemporaryDir dir;
    Settings::set_directory_override(dir.filePath(QStringLiteral("Settings")));
    MainWindow window;
    window.refresh_timer.setInterval(100); // the highest rate the settings offer
    window.resize(1920, 1080);
    window.show();

    const QList<QByteArray> ports = names.trimmed().split('\n');
    int n = 0;
    for (const QByteArray &port : ports) {
        auto *station = new TestStation(&window, new Kelvane(QString::fromUtf8(port)));
        QObject::connect(station, SIGNAL(sig_max_cycle_change()), &window, SLOT(slot_refresh_chart_cycle_list()));
        QObject::connect(station, SIGNAL(sig_repaint_chart_request()), &window, SLOT(slot_refresh_charts()));
        QObject::connect(&window, &MainWindow::sig_blink, station, &TestStation::slot_blink);
        station->color_combo.setCurrentIndex(n++ % station_color_count);
        // Only the first cycles - 1 cycles are filled here. The last is filled after the logs are
        // opened and switch_phase has run.
        for (int c = 0; c < cycles - 1; ++c) {
            station->start_new_cycle();
            fill(station->current_cycle->voltage_series, 12.6 - 0.05 * c, 1.5);
            fill(station->current_cycle->current_series, 2.0, 0);
        }
        if (!open_fresh_logs(*station, dir.filePath(QString::number(n) + QStringLiteral(".csv")),
                             dir.filePath(QString::number(n) + QStringLiteral(".txt"))))
            return 1;
        station->switch_phase(5, QStringLiteral("benchmark"));
        fill(station->current_cycle->voltage_series, 12.5, 1.5);
        fill(station->current_cycle->current_series, 2.0, 0);
    }
    QMetaObject::invokeMethod(&window, "slot_id_change");
    window.refresh_legend_grid();

    // Settle, then measure with the cursor over the voltage chart.
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    QCursor::setPos(window.voltage_canvas->mapToGlobal(window.voltage_canvas->rect().center()));
    int paints = 0;
    qint64 clicked_at = -1;
    qint64 answered_ms = -1;
    // answered_ms is set once, by the first voltage paint after the click, so it is the
    // click-to-screen latency. Later paints only add to the count.
    QObject::connect(window.voltage_canvas, &PaintBox::sig_paint, [&] {
        ++paints;
        if (clicked_at >= 0 && answered_ms < 0)
            answered_ms = clock.elapsed() - clicked_at;
    });
    const double cpu_start = cpu_seconds(RUSAGE_SELF);
    clock.start();
    // measure_s * 500 ms is half the run, 10 s of 20, so paints both before and after the click
    // are measured.
    QTimer::singleShot(measure_s * 500, [&] {
        clicked_at = clock.elapsed();
        test_stations.first()->cycles.first()->checkbox.click();
    });
    QTimer::singleShot(measure_s * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;
    const double cpu = cpu_seconds(RUSAGE_SELF) - cpu_start;

    // The child streams until killed. Waiting for it is what makes its CPU time appear under
    // RUSAGE_CHILDREN.
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    const double child_cpu = cpu_seconds(RUSAGE_CHILDREN);
    qint64 points = 0;
    for (const TestStation *station : test_stations)
        for (const TestCycle *cycle : station->cycles)
            points += cycle->voltage_series.points.size();
    // The core share is cpu / seconds as a percentage, e.g. 4 s of CPU over 20 s gives 20 %.
    // answered_ms stays -1 if no paint followed the click.
    std::printf("%d stations, %lld voltage points, %.1f s: window process %.1f %% of one core, "
                "%.1f voltage paints/s; cycle box click answered by a paint after %lld ms; "
                "simulated testers (child, whole run) %.1f s of CPU\n",
                int(test_stations.size()), points, seconds, 100 * cpu / seconds, paints / seconds, answered_ms,
                child_cpu);
    qDeleteAll(QList<TestStation *>(test_stations));
    return 0;
}
