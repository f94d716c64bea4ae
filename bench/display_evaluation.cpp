// The evaluation of display lines as a controller prints them: a date line and eight input
// lines against a record with eight active inputs, in ns per line and heap allocations per
// line, and as a multiple of the floor: the same lines with only their value field read by
// strtod, the least any reader of them does. Not run by ctest.

#include "service/core/display_evaluation.h"

#include "service/core/display_line.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

// Every malloc of the process, Qt's own included, is counted: the program's definitions come
// before the C library's in the dynamic lookup. The counter is read single-threaded only.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);
}

namespace {
unsigned long long mallocCount = 0;
} // namespace

extern "C" void *malloc(size_t size)
{
    ++mallocCount;
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size)
{
    ++mallocCount;
    return __libc_calloc(count, size);
}
extern "C" void *realloc(void *pointer, size_t size)
{
    ++mallocCount;
    return __libc_realloc(pointer, size);
}
extern "C" void free(void *pointer)
{
    __libc_free(pointer);
}

using namespace service;

namespace {

// The block the simulator prints every second: the device clock, then the inputs in order.
const QStringList block = {
    QStringLiteral("E14:05    Mi, 05.03."),   QStringLiteral("E1 (Te )   21.0\u00b0C"),
    QStringLiteral("E2 (pH+)   7.05pH"),      QStringLiteral("E3 (Rx )    350mV"),
    QStringLiteral("E4 (Lf-)  52.30mS"),      QStringLiteral("E5 (Te )   24.5\u00b0C"),
    QStringLiteral("E6 (O2 )   8.20mg/l"),    QStringLiteral("E7 (Ni )   0.10mg/l"),
    QStringLiteral("E8 (Te )   26.0\u00b0C"),
};

RVeridane deviceWithEightInputs()
{
    RVeridane d;
    d.ID = 0;
    d.VeridaneID = 7;
    d.VeridaneName = QStringLiteral("Riff");
    d.State = QStringLiteral("Online");
    d.AlarmWarnung = QStringLiteral("OK");
    for (int n = 1; n <= InputCount; ++n) {
        RInputs &in = d.Inputs[size_t(n - 1)];
        in.Active = true;
        in.Remark = QStringLiteral("Sensor %1").arg(n);
        in.Units = QStringLiteral("\u00b0C");
        in.Status = QStringLiteral("x");
        in.Alarm = 0;
        in.Warnung = 0;
        in.HiHi = 900;
        in.Hysterese = 0.5;
        in.LoLo = -900;
        in.Hi = 800;
        in.Lo = -800;
        in.Warnung_Hysterese = 1;
    }
    return d;
}

const EvaluationContext &context()
{
    static const EvaluationContext c{QDateTime(QDate(2025, 3, 5), QTime(14, 5, 30)), true, true};
    return c;
}

// Looked up once, as the service does per line pass.
const DisplayWords &words()
{
    static const DisplayWords w;
    return w;
}

// Evaluates the lines once so that what the first line reports is behind the record.
RVeridane settled(const QStringList &lines)
{
    RVeridane d = deviceWithEightInputs();
    for (const QString &line : lines)
        evaluateDisplayLine(d, line, context(), words());
    return d;
}

// ns per line of reading the value fields of the lines `rounds` times.
double floorNsPerLine(const QStringList &lines, int64_t rounds)
{
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (int64_t r = 0; r < rounds; ++r) {
        for (const QString &line : lines) {
            const QStringView field =
                QStringView(line).mid(input_line::valueAt, input_line::valueWidth);
            char latin1[input_line::valueWidth + 1] = {};
            for (qsizetype i = 0; i < field.size(); ++i)
                latin1[i] = field[i].toLatin1();
            sum += std::strtod(latin1, nullptr);
        }
    }
    benchmark::DoNotOptimize(sum);
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (double(rounds) * double(lines.size()));
}

void evaluateLines(benchmark::State &state, const QStringList &lines, RVeridane &device)
{
    const EvaluationContext &c = context();
    const DisplayWords &w = words();
    size_t steps = 0;
    const auto mallocsBefore = mallocCount;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const QString &line : lines)
            steps += evaluateDisplayLine(device, line, c, w).size();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    const auto evaluated = double(state.iterations()) * double(lines.size());
    state.SetItemsProcessed(int64_t(evaluated));
    state.counters["ns_per_line"] = spent.count() / evaluated;
    state.counters["mallocs_per_line"] = double(mallocCount - mallocsBefore) / evaluated;
    state.counters["steps_per_line"] = double(steps) / evaluated;
    const double floor = floorNsPerLine(lines, int64_t(state.iterations()));
    state.counters["floor_ns_per_line"] = floor;
    state.counters["ratio_to_floor"] = spent.count() / evaluated / floor;
}

// Nothing changes: what the service does for almost every line.
void BM_UnchangedBlock(benchmark::State &state)
{
    RVeridane device = settled(block);
    evaluateLines(state, block, device);
}
BENCHMARK(BM_UnchangedBlock);

// Only an input line, unchanged.
void BM_UnchangedInputLine(benchmark::State &state)
{
    const QStringList line{block[1]};
    RVeridane device = settled(line);
    evaluateLines(state, line, device);
}
BENCHMARK(BM_UnchangedInputLine);

void BM_UnchangedDateLine(benchmark::State &state)
{
    const QStringList line{block[0]};
    RVeridane device = settled(line);
    evaluateLines(state, line, device);
}
BENCHMARK(BM_UnchangedDateLine);

// A device that keeps printing "NO CONTROL" after it went into the configuration mode.
void BM_NoControlLine(benchmark::State &state)
{
    const QStringList line{QStringLiteral("NO CONTROL")};
    RVeridane device = settled(QStringList(12, line.front()));
    evaluateLines(state, line, device);
}
BENCHMARK(BM_NoControlLine);

// The load bench's block: input 1 alternates between two values, so each block reports one.
void BM_BlockWithOneChangingValue(benchmark::State &state)
{
    QStringList other = block;
    other[1] = QStringLiteral("E1 (Te )   21.5\u00b0C");
    const QStringList lines = block + other;
    RVeridane device = settled(lines);
    evaluateLines(state, lines, device);
}
BENCHMARK(BM_BlockWithOneChangingValue);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
