// The service's line path from received bytes to the device's queue, without sockets: many
// devices each receive a chunk of display lines per read, the framer cuts it, the pieces collect
// in the device's receive buffer and each whole line is queued; every 25 reads (a 250 ms pass of
// 10 ms reads) the queues are taken and their lines let go, as the pass does. Reports the time
// per line and its ratio to the floor: the same chunks only cut at CR LF, without a copy.
// Not run by ctest.

#include "service/line_framer.h"
#include "service/received_line_limit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <utility>
#include <vector>

namespace {

constexpr int readsPerPass = 25;

struct Device
{
    LineFramer framer;
    ReceivedLineLimit limit;
    QString receiveBuffer;
    QStringList queue;
};

// A controller's display: the clock line and eight input lines, as the simulator prints them.
QByteArray displayChunk(int device)
{
    QByteArray chunk = "E12:34    Fr, 18.12.\r\n";
    for (int input = 1; input <= 8; ++input)
        chunk += QByteArray("E") + QByteArray::number(input) + " (pH ) " +
                 QByteArray::number(7.0 + 0.01 * ((device + input) % 90), 'f', 2) + "pH\r\n";
    return chunk;
}

// A line's way from the framer into the queue, as the TCP link hands it on.
void frameAndQueue(Device &device)
{
    while (const auto piece = device.framer.takePiece(
               [&](qsizetype size) { return device.limit.spareLine(size); })) {
        if (device.framer.collect(device.receiveBuffer, piece->text, piece->endOfLine) !=
                LineFramer::Collected::Kept ||
            !piece->endOfLine)
            continue;
        device.limit.append(device.queue, std::exchange(device.receiveBuffer, QString()));
    }
}

// The floor: the lines of each chunk found and touched, nothing kept, in nanoseconds per line.
double plainSplitNanoseconds(const std::vector<QByteArray> &chunks, qsizetype linesPerRead)
{
    constexpr int reads = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int read = 0; read < reads; ++read)
        for (const QByteArray &chunk : chunks) {
            QByteArrayView rest(chunk);
            for (qsizetype at; (at = rest.indexOf("\r\n")) >= 0; rest = rest.sliced(at + 2))
                benchmark::DoNotOptimize(rest.first(at).data());
        }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / double(reads * linesPerRead);
}

void BM_FrameAndQueueLines(benchmark::State &state)
{
    const int deviceCount = int(state.range(0));
    // A read may end inside a line: every third device's chunk is cut in two.
    const bool split = state.range(1) != 0;
    std::vector<Device> devices(static_cast<size_t>(deviceCount));
    std::vector<QByteArray> chunks;
    std::vector<std::pair<QByteArray, QByteArray>> halves;
    qsizetype linesPerRead = 0;
    for (int i = 0; i < deviceCount; ++i) {
        const QByteArray chunk = displayChunk(i);
        chunks.push_back(chunk);
        halves.emplace_back(chunk.first(chunk.size() / 2), chunk.sliced(chunk.size() / 2));
        linesPerRead += chunk.count("\r\n");
    }
    int read = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < deviceCount; ++i) {
            Device &device = devices[size_t(i)];
            if (split && i % 3 == 0) {
                device.framer.append(halves[size_t(i)].first);
                frameAndQueue(device);
                device.framer.append(halves[size_t(i)].second);
            } else {
                device.framer.append(chunks[size_t(i)]);
            }
            frameAndQueue(device);
        }
        if (++read % readsPerPass == 0)
            for (Device &device : devices) {
                const QStringList lines = device.limit.takeFirst(device.queue, device.queue.size());
                for (const QString &line : lines)
                    benchmark::DoNotOptimize(line.constData());
            }
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double perLine = took.count() / double(state.iterations() * linesPerRead);
    const double floor = plainSplitNanoseconds(chunks, linesPerRead);
    state.counters["floor_ns_per_line"] = floor;
    state.counters["ratio"] = perLine / floor;
    state.SetItemsProcessed(state.iterations() * linesPerRead);
    state.counters["ns_per_line"] =
        benchmark::Counter(double(state.iterations() * linesPerRead),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FrameAndQueueLines)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond)
    // Others share the machine: the fastest repetition is the steadiest figure.
    ->ComputeStatistics("min", [](const std::vector<double> &v) {
        return *std::min_element(v.begin(), v.end());
    });

BENCHMARK_MAIN();
