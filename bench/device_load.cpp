// VeriDane_Service under the load of many controllers: N simulated controllers on loopback TCP
// (the controller simulator's own classes, in this process), each printing one display block
// per second, a desktop-side client on the message link, the real Firebird database. After the
// devices have come online and answered their queries, a measured window of S seconds gives:
//   - the service's CPU seconds per thousand printed display lines (from /proc),
//   - its peak resident memory (VmHWM),
//   - the delay from a simulator printing a line to the client receiving its "Value" report,
//     median and 99th percentile;
// then, with the service stopped and the same simulators printing on, the I/O floor: a plain
// epoll reader of the same lines over a window of the same length, its CPU per thousand lines,
// and the service's CPU per line as a multiple of the floor's.
// A device whose "Memory" report has not come by the end of the warm-up is traced from both
// ends (what its simulator received, what the client saw) and the service's log is kept (with
// "--debug 1" the service writes its debug lines into it, and it is kept anyway).
// Not run by ctest. Needs VERIDANE_TEST_INI (the test login) and VERIDANE_BIN_DIR.
//
//   bench_device_load [--devices 200] [--seconds 60] [--inputs 8] [--debug 1]

#include "io_floor_reader.h"
#include "memory_query_trace.h"
#include "program_folder_fixture.h"
#include "tools/sim/controller/controller_simulator.h"
#include "tools/sim/controller/tcp_device_link.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int devices = 200;
    int seconds = 60;
    int inputs = 8;
    bool debug = false; // the service's debug lines into its log
};

Options parseOptions(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int value = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--devices"))
            o.devices = value;
        else if (args.at(i) == QLatin1String("--seconds"))
            o.seconds = value;
        else if (args.at(i) == QLatin1String("--inputs"))
            o.inputs = value;
        else if (args.at(i) == QLatin1String("--debug"))
            o.debug = value != 0;
    }
    o.devices = std::clamp(o.devices, 1, 2000);
    o.inputs = std::clamp(o.inputs, 1, 8);
    o.seconds = std::max(o.seconds, 1);
    return o;
}

// Serves the event loop until the condition holds or the limit passes.
bool serveUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// CPU seconds (user and system) of a process so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return 0;
    return double(f.at(11).toLongLong() + f.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/status in kB, e.g. "VmHWM".
qint64 statusKb(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The desktop side of the message link, as plain as it gets: 4-byte big-endian length, UTF-8
// text, 0 a keep-alive (answered). Every text is timed when its frame is complete.
class TimedClient : public QObject
{
public:
    std::function<void(const QString &, Clock::time_point)> onMessage;

    // The message link listens once the devices are loaded: tried until then.
    bool connectTo(quint16 port, std::chrono::seconds limit)
    {
        connect(&socket_, &QTcpSocket::readyRead, this, &TimedClient::read);
        const auto deadline = Clock::now() + limit;
        do {
            socket_.connectToHost(QHostAddress::LocalHost, port);
            if (socket_.waitForConnected(1000))
                return true;
            socket_.abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (Clock::now() < deadline);
        return false;
    }

private:
    void read()
    {
        buffer_ += socket_.readAll();
        const auto now = Clock::now();
        while (buffer_.size() >= 4) {
            const quint32 length = (quint32(quint8(buffer_[0])) << 24) |
                                   (quint32(quint8(buffer_[1])) << 16) |
                                   (quint32(quint8(buffer_[2])) << 8) | quint32(quint8(buffer_[3]));
            if (length == 0) {
                buffer_.remove(0, 4);
                socket_.write(QByteArray(4, '\0'));
                continue;
            }
            if (buffer_.size() < qsizetype(4 + length))
                break;
            pending_ += QString::fromUtf8(buffer_.mid(4, length));
            buffer_.remove(0, 4 + length);
            for (qsizetype end = pending_.indexOf(QLatin1Char(';')); end >= 0;
                 end = pending_.indexOf(QLatin1Char(';'))) {
                onMessage(pending_.left(end), now);
                pending_.remove(0, end + 1);
            }
        }
    }

    QTcpSocket socket_;
    QByteArray buffer_;
    QString pending_;
};

struct Device
{
    // Made, used and freed in the device's simulator thread.
    std::unique_ptr<ControllerSimulator> sim;
    std::unique_ptr<QTimer> printer;
    int tick = 0;
    std::mutex printing;                      // guards printedAt
    std::vector<Clock::time_point> printedAt; // by tick
    Clock::time_point simStartedAt;           // the simulator's own clock starts here
    // The bench's main thread's:
    bool online = false;
    std::optional<Clock::time_point> firmwareAt;
    std::optional<int> snapshotMemory;
};

// The simulators in threads of their own, a share of the devices each: printing for thousands
// of devices must not wait behind the reading of the message link, nor the other way round.
class SimulatorThreads
{
public:
    explicit SimulatorThreads(int count)
    {
        for (int t = 0; t < count; ++t) {
            threads_.push_back(std::make_unique<QThread>());
            contexts_.push_back(std::make_unique<QObject>());
            contexts_.back()->moveToThread(threads_.back().get());
            threads_.back()->start();
        }
    }
    ~SimulatorThreads()
    {
        for (auto &thread : threads_) {
            thread->quit();
            thread->wait();
        }
    }
    SimulatorThreads(const SimulatorThreads &) = delete;
    SimulatorThreads &operator=(const SimulatorThreads &) = delete;

    // Runs the work for every device in the device's thread; returns when all have run.
    void forEach(std::vector<std::unique_ptr<Device>> &devices,
                 const std::function<void(Device &, int index)> &work)
    {
        const int count = int(threads_.size());
        for (int t = 0; t < count; ++t)
            QMetaObject::invokeMethod(
                contexts_[size_t(t)].get(),
                [&, t] {
                    for (int i = t; i < int(devices.size()); i += count)
                        work(*devices[size_t(i)], i);
                },
                Qt::BlockingQueuedConnection);
    }

private:
    std::vector<std::unique_ptr<QThread>> threads_;
    std::vector<std::unique_ptr<QObject>> contexts_;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        size_t(std::min<double>(double(values.size() - 1), p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Prints, for the devices whose memory report is missing, what each end saw of the query.
void traceMissingMemoryReports(std::vector<std::unique_ptr<Device>> &devices,
                               SimulatorThreads &simThreads, Clock::time_point origin,
                               Clock::time_point clientConnectedAt)
{
    std::vector<std::optional<MemoryQueryTrace>> traces(devices.size());
    simThreads.forEach(devices, [&](Device &d, int i) {
        if (d.online)
            return;
        MemoryQueryTrace trace;
        for (const ReceivedCommand &c : d.sim->receiveLog().commands())
            trace.commands.push_back(
                {c.letter, d.simStartedAt + std::chrono::duration_cast<Clock::duration>(c.at),
                 c.pause});
        const std::lock_guard guard(d.printing);
        trace.printedAt = d.printedAt;
        traces[size_t(i)] = std::move(trace);
    });
    std::map<MemoryQueryTrace::Cause, int> byCause;
    int shown = 0;
    for (size_t i = 0; i < traces.size(); ++i) {
        if (!traces[i])
            continue;
        MemoryQueryTrace &trace = *traces[i];
        trace.firmwareReportAt = devices[i]->firmwareAt;
        trace.snapshotMemory = devices[i]->snapshotMemory;
        trace.clientConnectedAt = clientConnectedAt;
        ++byCause[trace.cause()];
        if (shown++ < 10)
            std::printf("  device %zu: %s\n", i, qPrintable(trace.describe(origin)));
    }
    for (const auto &[cause, count] : byCause)
        std::printf("missing memory reports, %s: %d\n",
                    qPrintable(MemoryQueryTrace::causeText(cause)), count);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = parseOptions(app.arguments());
    std::printf("devices %d, inputs %d, window %d s\n", options.devices, options.inputs,
                options.seconds);

    // The devices: simulators that print only when told, with a changing value on input 1.
    SimulatorThreads simThreads(std::clamp(options.devices / 250, 1, 4));
    std::vector<std::unique_ptr<Device>> devices;
    for (int i = 0; i < options.devices; ++i)
        devices.push_back(std::make_unique<Device>());
    std::atomic<int> simFailures{0};
    simThreads.forEach(devices, [&](Device &device, int i) {
        ControllerState state;
        for (int n = 1; n <= options.inputs; ++n) {
            DisplayInput input;
            input.code = QStringLiteral("Te");
            input.value = QStringLiteral("%1").arg(20.0 + n, 0, 'f', 1);
            input.unit = QStringLiteral("\u00b0C");
            state.inputs[n] = input;
        }
        device.simStartedAt = Clock::now();
        device.sim = std::make_unique<ControllerSimulator>(std::move(state),
                                                           std::make_unique<TcpDeviceLink>(0));
        device.sim->setInterval(std::chrono::hours(24));
        device.printer = std::make_unique<QTimer>();
        QString error;
        if (!device.sim->start(&error)) {
            std::fprintf(stderr, "simulator %d: %s\n", i, qPrintable(error));
            ++simFailures;
        }
    });
    // Everything of the simulators ends in their threads.
    const auto endSimulators = [&] {
        simThreads.forEach(devices, [](Device &device, int) {
            device.printer.reset();
            if (device.sim)
                device.sim->link().shutDown();
            device.sim.reset();
        });
    };
    if (simFailures > 0) {
        endSimulators();
        return 1;
    }

    testing_support::ProgramFolderFixture folder;
    {
        fb::Transaction tr = folder.database().begin();
        for (int i = 0; i < options.devices; ++i) {
            const auto port = devices[size_t(i)]->sim->link().address().section('=', 1).toInt();
            tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, "
                                      "COMPORT, IP_ADRESSE, PORT) VALUES (?, TRUE, ?, 0, "
                                      "'127.0.0.1', ?)"),
                       {i + 1, QStringLiteral("Becken %1").arg(i + 1), port});
            tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = TRUE, "
                                      "BEZEICHNUNG = 'Eingang', MASSEINHEIT = 'C', ALARM_HL = "
                                      "999, ALARM_LL = -999, WARNUNG_HL = 999, WARNUNG_LL = -999 "
                                      "WHERE VERIDANE_ID = ? AND EINGANG_ID <= ?"),
                       {i + 1, options.inputs});
        }
        tr.commit();
    }

    QTemporaryDir userConfig;
    const QString logFile = folder.filePath(QStringLiteral("service.log"));
    QProcess service;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
    service.setProcessEnvironment(environment);
    service.setStandardErrorFile(logFile);
    service.setStandardOutputFile(QProcess::nullDevice());
    QStringList serviceArgs{QStringLiteral("--home"), folder.path()};
    if (options.debug)
        serviceArgs << QStringLiteral("--debug");
    const auto serviceStartedAt = Clock::now();
    service.start(qEnvironmentVariable("VERIDANE_BIN_DIR") + QStringLiteral("/VeriDane_Service"),
                  serviceArgs);
    if (!service.waitForStarted(5000)) {
        std::fprintf(stderr, "VeriDane_Service: %s\n", qPrintable(service.errorString()));
        endSimulators();
        return 1;
    }
    const qint64 pid = service.processId();

    // Each device prints once a second, the devices spread evenly over the second.
    std::atomic<bool> measuring{false};
    Clock::time_point windowStart;
    std::vector<double> delaysMs;
    std::atomic<qint64> printedInWindow{0};
    simThreads.forEach(devices, [&](Device &d, int i) {
        d.printer->setTimerType(Qt::PreciseTimer);
        d.printer->setInterval(1000);
        QObject::connect(
            d.printer.get(), &QTimer::timeout, [&d, &measuring, &printedInWindow, &options] {
                // As the device: no display between a "D" and its letter.
                if (d.sim->displayPaused())
                    return;
                ++d.tick;
                d.sim->state().inputs[1].value = QStringLiteral("%1.25").arg(d.tick % 10000);
                {
                    const std::lock_guard guard(d.printing);
                    d.printedAt.push_back(Clock::now());
                }
                d.sim->printBlock();
                if (measuring)
                    printedInWindow += 1 + options.inputs;
            });
        const std::lock_guard guard(d.printing);
        d.printedAt.push_back(Clock::now()); // tick 0: the preset value
        QTimer::singleShot(i * 1000 / options.devices, d.printer.get(),
                           [&d] { d.printer->start(); });
    });

    TimedClient client;
    int onlineCount = 0;
    client.onMessage = [&](const QString &message, Clock::time_point at) {
        const QStringList f = message.split(QLatin1Char(','));
        if (f.size() < 3 || f.at(1) != QLatin1String("Update"))
            return;
        const int position = f.at(0).toInt();
        if (position < 0 || position >= options.devices)
            return;
        Device &d = *devices[size_t(position)];
        // The snapshot a new client gets: the memory figure is its 29th value.
        if (f.at(2) == QLatin1String("Online") && f.size() > 3 + 28)
            d.snapshotMemory = f.at(3 + 28).toInt();
        if (f.at(2) == QLatin1String("Firmware") && !d.firmwareAt)
            d.firmwareAt = at;
        if (f.at(2) == QLatin1String("Memory") && !d.online) {
            d.online = true;
            ++onlineCount;
        } else if (f.size() == 5 && f.at(2) == QLatin1String("Value") && f.at(3) == "1" &&
                   measuring) {
            const int tick = int(f.at(4).toDouble());
            const std::lock_guard guard(d.printing);
            if (tick > 0 && size_t(tick) < d.printedAt.size())
                delaysMs.push_back(
                    std::chrono::duration<double, std::milli>(at - d.printedAt[size_t(tick)])
                        .count());
        }
    };
    if (!client.connectTo(quint16(folder.settings().messageLinkPort), std::chrono::seconds(60))) {
        std::fprintf(stderr, "the message link does not answer; see %s\n", qPrintable(logFile));
        ::kill(pid_t(pid), SIGTERM);
        service.waitForFinished(15000);
        endSimulators();
        return 1;
    }
    const auto clientConnectedAt = Clock::now();

    // Warm-up: every device online with its queries answered.
    const auto warmUp = Clock::now();
    serveUntil([&] { return onlineCount == options.devices; }, std::chrono::seconds(120));
    std::printf("online with memory answered: %d of %d after %.1f s\n", onlineCount,
                options.devices, std::chrono::duration<double>(Clock::now() - warmUp).count());
    const bool reportsMissing = onlineCount < options.devices;
    if (reportsMissing)
        traceMissingMemoryReports(devices, simThreads, serviceStartedAt, clientConnectedAt);

    const double cpuBefore = cpuSeconds(pid);
    measuring = true;
    windowStart = Clock::now();
    serveUntil([] { return false; }, std::chrono::seconds(options.seconds));
    measuring = false;
    const double cpu = cpuSeconds(pid) - cpuBefore;
    // Reports of the last prints may still be on their way.
    serveUntil([] { return false; }, std::chrono::milliseconds(500));
    const qint64 peakKb = statusKb(pid, "VmHWM");
    ::kill(pid_t(pid), SIGTERM);
    service.waitForFinished(15000);
    if (reportsMissing || options.debug) {
        // The folder goes with the run; the log of a run with missing reports, or with debug
        // lines asked for, is kept.
        const QString kept = QDir::temp().filePath(
            QStringLiteral("bench_device_load-%1.log")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
        if (QFile::copy(logFile, kept))
            std::printf("service log kept: %s\n", qPrintable(kept));
        else
            std::fprintf(stderr, "the service log could not be kept as %s\n", qPrintable(kept));
    }

    // The floor over the same simulators, which print on; their link takes the new connection.
    std::vector<std::uint16_t> ports;
    for (const auto &d : devices)
        ports.push_back(std::uint16_t(d->sim->link().address().section('=', 1).toInt()));
    IoFloorReader floor;
    floor.start(std::move(ports));
    if (!serveUntil([&] { return floor.connected() < 0 || floor.connected() == options.devices; },
                    std::chrono::seconds(120)) ||
        floor.connected() < 0) {
        std::fprintf(stderr, "the floor reader could not connect to every simulator\n");
        floor.stop();
        endSimulators();
        return 1;
    }
    serveUntil([] { return false; }, std::chrono::seconds(2));
    const double floorCpuBefore = floor.cpuSeconds();
    const qint64 floorLinesBefore = floor.lines();
    serveUntil([] { return false; }, std::chrono::seconds(options.seconds));
    const double floorCpu = floor.cpuSeconds() - floorCpuBefore;
    const qint64 floorLines = floor.lines() - floorLinesBefore;
    floor.stop();

    endSimulators();

    std::printf("display lines printed in the window: %lld\n", (long long)printedInWindow.load());
    std::printf("service CPU in the window: %.2f s (%.1f %% of one core)\n", cpu,
                100.0 * cpu / options.seconds);
    std::printf("service CPU per 1000 printed lines: %.4f s\n",
                printedInWindow > 0 ? cpu * 1000.0 / double(printedInWindow) : 0.0);
    std::printf("service peak memory (VmHWM): %.1f MiB\n", double(peakKb) / 1024.0);
    const double servicePerLine = printedInWindow > 0 ? cpu / double(printedInWindow) : 0.0;
    const double floorPerLine = floorLines > 0 ? floorCpu / double(floorLines) : 0.0;
    std::printf("I/O floor (epoll reader, same simulators): %lld lines, CPU %.2f s, per 1000 lines "
                "%.4f s\n",
                (long long)floorLines, floorCpu, floorPerLine * 1000.0);
    std::printf("service CPU per line: %.2f us, floor %.2f us, ratio %.2f x\n",
                servicePerLine * 1e6, floorPerLine * 1e6,
                floorPerLine > 0 ? servicePerLine / floorPerLine : 0.0);
    std::printf("line to \"Value\" report: %zu samples, median %.1f ms, 99th percentile %.1f ms, "
                "max %.1f ms\n",
                delaysMs.size(), percentile(delaysMs, 0.5), percentile(delaysMs, 0.99),
                delaysMs.empty() ? 0.0 : *std::max_element(delaysMs.begin(), delaysMs.end()));
    return 0;
}
