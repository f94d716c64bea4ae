#pragma once

#include "shared/desktop_records.h"

#include <QTimer>
#include <chrono>

// What the desktop's receive-path benchmarks share.
namespace bench_support {

// count devices as the device list loads them: named, offline, "OK", eight active inputs with
// two decimals.
TVeridanesList<desktop::RVeridane> loadedDevices(int count);

// CPU seconds (user and system) this process has used so far.
double cpuSeconds();

// The GUI thread's pulse: a 1 ms timer; the longest gap between two ticks, less the millisecond,
// is the longest stall. Counts from Restart() on (the first paint is not the receive path's).
class StallMeter
{
public:
    StallMeter();
    void Restart();
    double LongestStallMs() const { return longest_; }

private:
    QTimer pulse_;
    bool measuring_ = false;
    std::chrono::steady_clock::time_point last_;
    double longest_ = 0;
};

} // namespace bench_support
