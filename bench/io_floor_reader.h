#pragma once

// The I/O floor of the device line path: what reading the same controllers costs a program that
// does nothing else. One thread, one epoll set of plain loopback TCP sockets, woken every 10 ms;
// per ready socket one recv, the bytes split at CR LF, each input line's value read with strtod.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class IoFloorReader
{
public:
    IoFloorReader() = default;
    ~IoFloorReader();
    IoFloorReader(const IoFloorReader &) = delete;
    IoFloorReader &operator=(const IoFloorReader &) = delete;

    // Connects to every port on 127.0.0.1 in the reading thread, then reads. The peers accept in
    // the caller's event loop, which has to run meanwhile.
    void start(std::vector<std::uint16_t> ports);
    void stop();
    // Connections made so far; -1 when one failed.
    int connected() const { return connected_.load(); }

    // Lines read so far, and the reading thread's CPU seconds so far.
    std::int64_t lines() const { return lines_.load(std::memory_order_relaxed); }
    double cpuSeconds() const;
    // A sum of the values read, so that their reading cannot be left out.
    double valueSum() const { return valueSum_.load(std::memory_order_relaxed); }

private:
    void run(const std::vector<std::uint16_t> &ports);
    void read();

    std::vector<int> sockets_;
    int epoll_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connected_{0};
    std::atomic<std::int64_t> lines_{0};
    std::atomic<double> valueSum_{0};
};
