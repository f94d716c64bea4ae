#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

// Polls the condition every 200 µs, serving this thread's events meanwhile; false when the
// limit passes first. Fine-grained, so that waiting adds little to a timed run.
inline bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
