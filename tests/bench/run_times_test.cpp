/*
 * Checks how RunTimes boils benchmark runs down to one median per name, and how summaryLine prints
 * that figure or its absence. The Run records are built by hand in run() and passed straight to
 * add(), so no benchmark is executed.
 */
#include "run_times.h"

#include <gtest/gtest.h>

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

BenchRun run(const std::string &name, double milliseconds, const std::string &aggregate = {})
{
    BenchRun r;
    r.run_name.function_name = name;
    r.run_type = aggregate.empty() ? BenchRun::RT_Iteration : BenchRun::RT_Aggregate;
    r.aggregate_name = aggregate;
    r.iterations = 1;
    r.time_unit = benchmark::kMillisecond;
    r.real_accumulated_time = milliseconds / 1000.0;
    return r;
}

TEST(RunTimes, MedianOfTheSingleRuns)
{
    RunTimes times;
    // Added unsorted: the middle one by arrival is 10.0, by size 20.0.
    for (double ms : {30.0, 10.0, 20.0})
        times.add(run("server", ms));
    times.add(run("broker", 40.0));
    times.add(run("broker", 60.0));
    // An even count averages the middle pair: (40 + 60) / 2 = 50.
    EXPECT_DOUBLE_EQ(*times.median("server"), 20.0);
    EXPECT_DOUBLE_EQ(*times.median("broker"), 50.0);
}

// With --benchmark_report_aggregates_only a reporter sees no single run at all.
TEST(RunTimes, AggregatesAloneGiveTheLibrarysMedian)
{
    RunTimes times;
    times.add(run("server", 25.0, "mean"));
    times.add(run("server", 21.0, "median"));
    times.add(run("server", 3.0, "stddev"));
    ASSERT_TRUE(times.median("server"));
    EXPECT_DOUBLE_EQ(*times.median("server"), 21.0);
}

TEST(RunTimes, FailedOrMissingRunsGiveNoFigure)
{
    RunTimes times;
    BenchRun failed = run("broker", 99.0);
    failed.error_occurred = true;
    times.add(failed);
    EXPECT_FALSE(times.median("broker"));
    EXPECT_FALSE(times.median("server"));
    EXPECT_EQ(summaryLine("mosquitto:", std::nullopt), "  mosquitto:    not run");
    EXPECT_EQ(summaryLine("mosquitto:", 805.66), "  mosquitto:      805.7 ms");
}

} // namespace
