// Loads a 24-hour data log: 5 cycles of a 2,880-line charge and a 14,400-line
// discharge, one line a second (86,400 data lines), an internal-resistance
// field on every 1,800th discharge line; written by the station's own log
// writers into a temporary folder. Measures, side by side:
//   ours:  TestStation::read_log_file (format detection, parsing, points);
//   floor: the same file's lines read with QTextStream::readLine alone.
// Then prints the ratio ours/floor and the memory one load takes.

#include "settings/clock.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int cycles = 5;
constexpr int charge_lines = 2880;
constexpr int discharge_lines = 14400;
constexpr int ir_every = 1800;

QString log_path;

void write_log(const QString &path)
{
    TestStation station(nullptr, nullptr);
    station.profile_name = QStringLiteral("Pack A");
    station.serial_number = QStringLiteral("SN7");
    station.data_log = new QFile(path);
    station.data_log->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text);
    station.write_log_header();
    for (int c = 0; c < cycles; ++c) {
        station.time_origin = Clock::now();
        station.write_charge_header();
        for (int s = 0; s < charge_lines; ++s)
            station.write_charge_data_line(s, 24.0 + 0.0003 * s);
        station.start_new_cycle();
        station.current_cycle->start_time = Clock::now();
        station.write_discharge_header();
        const double amps = 10.0;
        for (int s = 1; s <= discharge_lines; ++s) {
            const double amp_hours = amps * s / 3600;
            const double ir = s % ir_every == 0 ? 0.052 + 0.00001 * s / ir_every : 0;
            station.write_discharge_data_line(s, amp_hours, 28.0 - 8.0 * s / discharge_lines, amps, ir);
        }
    }
}

long peak_rss_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void floor_readline(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(log_path);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        int lines = 0;
        while (!stream.atEnd()) {
            const QString line = stream.readLine();
            benchmark::DoNotOptimize(line.constData());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}

// Into an empty station, as after New Test or in a new preview station: the
// station is made and destroyed outside the timing.
void ours_read_log_file(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *station = new TestStation(nullptr, nullptr);
        station->data_log = new QFile(log_path);
        station->data_log->open(QIODevice::ReadWrite | QIODevice::Text);
        state.ResumeTiming();
        if (!station->read_log_file())
            state.SkipWithError("the log did not read");
        benchmark::DoNotOptimize(station->cycles.size());
        state.PauseTiming();
        delete station;
        state.ResumeTiming();
    }
}

// Keeps the real time of every benchmark by name, for the ratio: the median
// when the runs are repeated, else the mean of the one run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> time;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                time[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                time[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(floor_readline)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_read_log_file)->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    log_path = dir.filePath(QStringLiteral("Pack A_SN7.csv"));
    Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    write_log(log_path);

    // One load on its own, for the memory it takes at its peak.
    long points = 0;
    const long rss_before = peak_rss_kb();
    {
        TestStation station(nullptr, nullptr);
        station.data_log = new QFile(log_path);
        station.data_log->open(QIODevice::ReadWrite | QIODevice::Text);
        if (!station.read_log_file()) {
            std::fprintf(stderr, "the generated log did not read\n");
            return 1;
        }
        for (const TestCycle *cycle : qAsConst(station.cycles)) {
            points += cycle->voltage_series.points.size() + cycle->current_series.points.size()
                      + cycle->ir_series.points.size();
        }
    }
    const long rss_after = peak_rss_kb();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double floor = reporter.time["floor_readline"];
    const double ours = reporter.time["ours_read_log_file"];
    const double points_kb = points * double(sizeof(QPointF)) / 1024;
    std::printf("\nlog file: %lld bytes, %d data lines\n", static_cast<long long>(QFile(log_path).size()),
                cycles * (charge_lines + discharge_lines));
    if (floor > 0)
        std::printf("ours_read_log_file / floor_readline = %.2f\n", ours / floor);
    std::printf("peak memory of one load: %ld kB (ru_maxrss %ld -> %ld kB); points: %ld x %zu bytes = %.0f kB; "
                "ratio %.2f\n",
                rss_after - rss_before, rss_before, rss_after, points, sizeof(QPointF), points_kb,
                (rss_after - rss_before) / points_kb);
    return 0;
}
