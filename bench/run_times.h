#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The times of each benchmark's runs as a reporter is handed them, for a summary after the
// usual table. With --benchmark_report_aggregates_only or --benchmark_display_aggregates_only
// a reporter gets the aggregates alone, so the library's own median counts as well.
class RunTimes
{
public:
    void add(const benchmark::BenchmarkReporter::Run &run);

    // The median time of the benchmark in its time unit: the library's "median" aggregate when
    // there is one, otherwise the median of its single runs; none when no run of it came.
    std::optional<double> median(const std::string &name) const;

private:
    std::map<std::string, std::vector<double>> m_runs;
    std::map<std::string, double> m_medians;
};

// "  <label> <time> ms", or "not run" in place of the time.
std::string summaryLine(const std::string &label, std::optional<double> milliseconds);
