/*
 * Collects the benchmark times handed to add(), finds the median for a name and formats it for a
 * summary.
 */
#include "run_times.h"

#include <algorithm>
#include <cstdio>

void RunTimes::add(const benchmark::BenchmarkReporter::Run &run)
{
    if (run.error_occurred)
        return;
    // The function name has no arguments in it, so variants of one benchmark share an entry.
    const std::string &name = run.run_name.function_name;
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration)
        m_runs[name].push_back(run.GetAdjustedRealTime());
    else if (run.aggregate_name == "median")
        m_medians[name] = run.GetAdjustedRealTime();
}

std::optional<double> RunTimes::median(const std::string &name) const
{
    if (const auto found = m_medians.find(name); found != m_medians.end())
        return found->second;
    const auto found = m_runs.find(name);
    if (found == m_runs.end() || found->second.empty())
        return std::nullopt;
    // Sorts a copy, as the method is const. For the times 1, 2, 4, 8 middle is 2 and the result is
    // (2 + 4) / 2 = 3.
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

std::string summaryLine(const std::string &label, std::optional<double> milliseconds)
{
    // Ten characters, as wide as the number from %10.1f, so that the lines stay aligned.
    char figure[32] = "   not run";
    if (milliseconds)
        std::snprintf(figure, sizeof figure, "%10.1f ms", *milliseconds);
    return "  " + label + " " + figure;
}
