#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps the CPU time per iteration of every repetition of every benchmark,
// by name, and prints ratios of two benchmarks: the ratio of each pair of
// repetitions with the same index, then their median, minimum and maximum.
// Run the benchmarks with repetitions (and interleaved, so that a slow spell
// of the machine falls on both sides of a ratio).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter();

    void ReportRuns(const std::vector<Run> &runs) override;

    // The per-repetition times of a benchmark, in repetition order.
    std::vector<double> times(const std::string &name) const;

    // Prints "a / b = median (min .. max)" with the target; returns the median,
    // or 0 when either side has no times.
    double print_ratio(const std::string &a, const std::string &b, double target) const;
    // The same for ratios already formed.
    static double print_ratios(const std::string &label, std::vector<double> ratios, double target);

private:
    std::map<std::string, std::map<int, double>> repetitions;
};

// The arguments a benchmark program runs with when the caller gives none:
// repetitions, interleaved, reported as the repetitions themselves.
std::vector<char *> default_benchmark_arguments(int argc, char *argv[]);
