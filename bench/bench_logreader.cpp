// Loads a 24-hour and a 72-hour data log: 5 (or 15) cycles of a 2,880-line
// charge and a 14,400-line discharge, one line a second (86,400 or 259,200
// data lines), an internal-resistance field on every 1,800th discharge line;
// written by the station's own log writers into a temporary folder. Measures,
// side by side:
//   ours:  TestStation::read_log_file (format detection, parsing, points);
//   floor: the same file's lines read with QTextStream::readLineInto into one
//          reused string, the least any reader must do.
// Then prints ours/floor, how the time per line scales from 24 to 72 hours,
// and the peak memory one load takes against the points it holds.

#include "ratioreporter.h"
#include "settings/clock.h"
#include "settings/settings.h"
#include "settings/tooltips.h"
#include "station/testcycle.h"
#include "station/teststation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int charge_lines = 2880;
constexpr int discharge_lines = 14400;
constexpr int ir_every = 1800;

struct Log
{
    int cycles;
    QString path;
    int lines() const { return cycles * (charge_lines + discharge_lines); }
};

Log day{5, QString()};
Log three_days{15, QString()};

void write_log(const Log &log)
{
    TestStation station(nullptr, nullptr);
    station.profile_name = QStringLiteral("Pack A");
    station.serial_number = QStringLiteral("SN7");
    station.data_log = new QFile(log.path);
    station.data_log->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text);
    station.write_log_header();
    for (int c = 0; c < log.cycles; ++c) {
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

void floor_readline(benchmark::State &state, const Log *log)
{
    QString line;
    for (auto _ : state) {
        QFile file(log->path);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream stream(&file);
        stream.setCodec(TestStation::log_codec);
        int lines = 0;
        while (stream.readLineInto(&line)) {
            benchmark::DoNotOptimize(line.constData());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}

// An empty station with the log open, as a station is before it loads one.
TestStation *open_station(const Log &log)
{
    auto *station = new TestStation(nullptr, nullptr);
    station->data_log = new QFile(log.path);
    station->data_log->open(QIODevice::ReadWrite | QIODevice::Text);
    return station;
}

// Into an empty station, as after New Test or in a new preview station: the
// station is made and destroyed outside the timing.
void ours_read_log_file(benchmark::State &state, const Log *log)
{
    for (auto _ : state) {
        state.PauseTiming();
        TestStation *station = open_station(*log);
        state.ResumeTiming();
        if (!station->read_log_file())
            state.SkipWithError("the log did not read");
        benchmark::DoNotOptimize(station->cycles.size());
        state.PauseTiming();
        delete station;
        state.ResumeTiming();
    }
}

// A line "Name:   1234 kB" of /proc/self/status, in kB; -1 when missing.
long status_kb(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == name) {
            long kb = -1;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

// Loads the log once and frees it again. A forked child shares the parent's
// library code and data (the text codec's tables among them) but has to map
// each page anew on first use; that would count as memory of the first load
// although the parent holds those pages already.
void warm_up(const Log &log)
{
    TestStation *station = open_station(log);
    station->read_log_file();
    delete station;
}

struct Memory
{
    long peak_kb = -1; // the resident memory one load added at its highest
    long points = 0;
};

// One load in a child process, so that no earlier load's memory or peak
// counts: the peak is reset (clear_refs 5) to the resident size before it,
// after a warm-up load (see warm_up) and with freed memory given back.
Memory load_memory(const Log &log)
{
    int channel[2];
    if (pipe(channel) != 0)
        return Memory();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Memory m;
        warm_up(log);
        TestStation *station = open_station(log);
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = status_kb("VmRSS:");
        if (station->read_log_file()) {
            const long peak = status_kb("VmHWM:");
            if (before >= 0 && peak >= 0)
                m.peak_kb = peak - before;
            for (const TestCycle *cycle : qAsConst(station->cycles))
                m.points += cycle->voltage_series.points.size() + cycle->current_series.points.size()
                            + cycle->ir_series.points.size();
        }
        const ssize_t written = write(channel[1], &m, sizeof m);
        _exit(written == sizeof m ? 0 : 1);
    }
    close(channel[1]);
    Memory m;
    if (child < 0 || read(channel[0], &m, sizeof m) != sizeof m)
        m = Memory();
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return m;
}

} // namespace

BENCHMARK_CAPTURE(floor_readline, 24h, &day)->Name("floor_24h")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours_read_log_file, 24h, &day)->Name("ours_24h")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(floor_readline, 72h, &three_days)->Name("floor_72h")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours_read_log_file, 72h, &three_days)->Name("ours_72h")->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // What building a station reads: settings and tooltips.
    Settings::set_directory_override(dir.filePath(QStringLiteral("Settings")));
    if (!Settings::load())
        return 1;
    Q_INIT_RESOURCE(resources);
    load_tooltips(QStringLiteral(":/help.html"));
    Clock::set(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
    day.path = dir.filePath(QStringLiteral("Pack A_SN7.csv"));
    three_days.path = dir.filePath(QStringLiteral("Pack B_SN8.csv"));
    write_log(day);
    write_log(three_days);

    const Memory memory[2] = {load_memory(day), load_memory(three_days)};

    std::vector<char *> arguments = default_benchmark_arguments(argc, argv);
    int count = int(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    const Log *logs[2] = {&day, &three_days};
    for (int i = 0; i < 2; ++i) {
        const Memory &m = memory[i];
        const double points_kb = m.points * double(sizeof(QPointF)) / 1024;
        std::printf("%s log: %lld bytes, %d data lines, %ld points (%.0f kB); peak memory of one load %ld kB",
                    i ? "72-hour" : "24-hour", static_cast<long long>(QFile(logs[i]->path).size()),
                    logs[i]->lines(), m.points, points_kb, m.peak_kb);
        if (m.peak_kb >= 0 && points_kb > 0)
            std::printf(" = %.2f x the points held (target <= 1.30: %s)", m.peak_kb / points_kb,
                        m.peak_kb / points_kb <= 1.3 ? "met" : "missed");
        std::printf("\n");
    }
    std::printf("\nRatios of wall time per load, repetitions paired:\n");
    reporter.print_ratio("ours_24h", "floor_24h", 1.5);
    reporter.print_ratio("ours_72h", "floor_72h", 0);
    // Time per line of the 72-hour load over that of the 24-hour load.
    const std::vector<double> t24 = reporter.times("ours_24h");
    const std::vector<double> t72 = reporter.times("ours_72h");
    std::vector<double> scaling;
    for (size_t i = 0; i < std::min(t24.size(), t72.size()); ++i)
        scaling.push_back((t72[i] / three_days.lines()) / (t24[i] / day.lines()));
    RatioReporter::print_ratios("time per line, ours_72h / ours_24h", scaling, 1.2);
    return 0;
}
