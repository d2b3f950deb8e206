/*
 * Records the CPU time of each benchmark repetition while passing every run on to the console
 * reporter, then prints ratios between two benchmarks from those times. ReportRuns fills a map
 * from function name to repetition index to adjusted CPU time. times reads one name back in index
 * order. print_ratio pairs two such lists by position, and print_ratios sorts the ratios and
 * prints and returns their median. default_benchmark_arguments builds a null-terminated argument
 * list that adds repetition settings when the caller gives none.
 */
#include "ratioreporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Tabular output is chosen when standard output is not a terminal, for example when it is piped to
// a file; a terminal gets the reporter's default options.
RatioReporter::RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Failed runs and aggregate rows such as mean or median are skipped. A repeated name and
        // index overwrites the earlier time.
        if (run.error_occurred || run.run_type != Run::RT_Iteration)
            continue;
        repetitions[run.run_name.function_name][int(run.repetition_index)] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
}

std::vector<double> RatioReporter::times(const std::string &name) const
{
    std::vector<double> found;
    const auto it = repetitions.find(name);
    if (it != repetitions.end())
        for (const auto &repetition : it->second)
            found.push_back(repetition.second);
    return found;
}

double RatioReporter::print_ratio(const std::string &a, const std::string &b, double target) const
{
    const std::vector<double> ta = times(a);
    const std::vector<double> tb = times(b);
    std::vector<double> ratios;
    // Repetitions pair by position: 10 times against 8 give 8 ratios. A pair whose divisor is zero
    // or negative is dropped.
    for (size_t i = 0; i < std::min(ta.size(), tb.size()); ++i)
        if (tb[i] > 0)
            ratios.push_back(ta[i] / tb[i]);
    return print_ratios(a + " / " + b, ratios, target);
}

double RatioReporter::print_ratios(const std::string &label, std::vector<double> ratios, double target)
{
    // With no ratios, nothing is printed and 0 is returned.
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    // For sorted {1, 2, 3, 4}, n is 4 and the median is (2 + 3) / 2 = 2.5; for {1, 2, 3} it is
    // ratios[1] = 2.
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    std::printf("%-52s = %5.2f  (min %.2f, max %.2f, %zu repetitions)", label.c_str(), median,
                ratios.front(), ratios.back(), n);
    if (target > 0)
        std::printf("  target <= %.2f: %s", target,
                    median <= target ? "met" : "missed");
    std::printf("\n");
    return median;
}

std::vector<char *> default_benchmark_arguments(int argc, char *argv[])
{
    // These are static char arrays so their pointers outlive the call and fit argv's non-const
    // char * type.
    static char repetitions[] = "--benchmark_repetitions=10";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=false";
    std::vector<char *> arguments(argv, argv + argc);
    // Starting at begin() + 1 skips the program name, so argc must be at least 1. Comparing the
    // 23-character prefix matches the flag with any value.
    const bool given = std::any_of(arguments.begin() + 1, arguments.end(), [](const char *a) {
        return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    });
    if (!given) {
        arguments.push_back(repetitions);
        arguments.push_back(interleaving);
        arguments.push_back(aggregates);
    }
    // The trailing null mirrors argv[argc], so callers leave it out of the count they pass on.
    arguments.push_back(nullptr);
    return arguments;
}
