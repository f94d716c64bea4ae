/*
 * Builds the device list that the desktop benchmarks start from and measures the process they run
 * in. CPU time comes from the kernel's accounting, stalls from a timer that ticks on the thread
 * that created the meter. The timer runs from construction on, but gaps count only after
 * Restart(), and a stall is recorded only when the tick after it fires.
 */
#include "bench/desktop_bench_support.h"

#include <algorithm>
#include <sys/resource.h>

namespace bench_support {

using desktop::InputCount;
using desktop::RInputs;
using desktop::RVeridane;

TVeridanesList<RVeridane> loadedDevices(int count)
{
    TVeridanesList<RVeridane> list;
    for (int i = 0; i < count; ++i) {
        RVeridane device;
        // ID counts from 0 like the list position, VeridaneID from 1.
        device.ID = i;
        device.VeridaneID = i + 1;
        device.VeridaneName = QStringLiteral("Becken %1").arg(i + 1);
        device.State = QStringLiteral("Offline");
        device.AlarmWarnung = QStringLiteral("OK");
        for (int k = 0; k < InputCount; ++k) {
            RInputs &input = device.Inputs[size_t(k)];
            input.Active = true;
            input.Remark = QStringLiteral("Sensor %1").arg(k + 1);
            input.Units = QStringLiteral("°C");
            input.Alarm = 0;
            input.Warnung = 0;
            input.Decimal = 2;
        }
        list.Add(device);
    }
    return list;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

StallMeter::StallMeter()
{
    pulse_.setTimerType(Qt::PreciseTimer);
    pulse_.setInterval(1);
    QObject::connect(&pulse_, &QTimer::timeout, [this] {
        const auto tick = std::chrono::steady_clock::now();
        // Ticks 6 ms apart record a stall of 5 ms.
        if (measuring_) {
            longest_ = std::max(
                longest_, std::chrono::duration<double, std::milli>(tick - last_).count() - 1.0);
        }
        last_ = tick;
    });
    pulse_.start();
}

void StallMeter::Restart()
{
    measuring_ = true;
    longest_ = 0;
    // Without this the first gap would reach back before the restart.
    last_ = std::chrono::steady_clock::now();
}

} // namespace bench_support
