// The desktop's receive path under load: the service's message server in a second process sends
// 500 status snapshots, then a steady stream of "Update" messages (10,000 per second by default)
// over loopback; this process runs the desktop's message client, receive pipeline, dispatcher,
// device list and a grid model with a table view painted offscreen. Reported: the GUI thread's
// longest stall, the time from a frame's arrival to the device-list change and to the next grid
// model refresh (median, p99, max), and this process's CPU. Not run by ctest.
//
//   bench_desktop_pipeline [--rate N] [--seconds S] [--devices D]

#include "bench/desktop_bench_support.h"
#include "desktop/core/devices/veridanes_data_source.h"
#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/core/link/receive_pipeline.h"
#include "desktop/core/link/tcp_msg_client.h"
#include "service/message_server/tcp_msg_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace desktop;

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int rate = 10000;      // updates per second
    int seconds = 10;      // of steady stream
    int devices = 500;     // snapshots first, then updates spread over them
    int atOnceEvery = 100; // every n-th update is a summary word shown at once
    bool view = true;      // a table view painted offscreen
};

// Reads name and value pairs. Unknown words are skipped, a name at the very end without a value is
// ignored, and a value that is not a number becomes 0. "--rate 2000 --seconds 5" gives 10,000
// updates in all.
Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"--rate") {
            options.rate = arguments[i + 1].toInt();
        } else if (arguments[i] == u"--seconds") {
            options.seconds = arguments[i + 1].toInt();
        } else if (arguments[i] == u"--devices") {
            options.devices = arguments[i + 1].toInt();
        } else if (arguments[i] == u"--at-once-every") {
            options.atOnceEvery = arguments[i + 1].toInt();
        } else if (arguments[i] == u"--view") {
            // Only the word "no" turns the view off; any other value leaves it on.
            options.view = arguments[i + 1] != u"no";
        }
    }
    return options;
}

// The sequence number a message carries in its last field ("...,<seq>.000" or "...,<seq>").
int sequenceOf(QStringView message)
{
    // "3,Update,Value,4,1503.000;" gives 1503: the part after the last comma, without the
    // semicolon and the decimals. Without a comma the index is -1 and the whole text is taken. A
    // last field that is not a number gives -1, as with the "_" of a snapshot or the "end" of the
    // closing message.
    const qsizetype comma = message.lastIndexOf(u',');
    QStringView last = message.sliced(comma + 1);
    if (last.endsWith(u';')) {
        last.chop(1);
    }
    const qsizetype point = last.indexOf(u'.');
    if (point >= 0) {
        last = last.first(point);
    }
    bool ok = false;
    const int sequence = last.toInt(&ok);
    return ok ? sequence : -1;
}

// --- the service's side, in its own process -----------------------------------------------

QString snapshot(int position)
{
    // The fields follow a fixed order: time, state, version, eight values, sixteen zeros, "OK",
    // the memory figure and eight "_", 37 in all. The closing "_" keeps a snapshot from being
    // taken for a numbered update.
    QStringList values{QStringLiteral("01.02.2024 10:11:12"), QStringLiteral("Online"),
                       QStringLiteral("Veridane I 28.1 DE")};
    for (int i = 0; i < 8; ++i) {
        values << QString::number(20.0 + i, 'f', 3);
    }
    for (int i = 0; i < 16; ++i) {
        values << QStringLiteral("0");
    }
    values << QStringLiteral("OK") << QStringLiteral("42");
    for (int i = 0; i < 8; ++i) {
        values << QStringLiteral("_");
    }
    return QStringLiteral("%1,Update,Online,%2;").arg(position).arg(values.join(u','));
}

// Update number n: mostly values, every 100th a summary word the list view shows at once.
QString update(int n, int devices, int atOnceEvery)
{
    // The updates go round the devices, and the input number moves on after each full round. With
    // 500 devices, n = 1503 goes to position 3 and input 1503 / 500 % 8 + 1 = 4. With a summary
    // word every 100th time, n = 99 sends "OK" and n = 199 "Warnung", so the word changes each
    // time.
    const int position = n % devices;
    if (n % atOnceEvery == atOnceEvery - 1) {
        return QStringLiteral("%1,Update,AlarmWarnung,%2,%3;")
            .arg(position)
            .arg(n / atOnceEvery % 2 ? "Warnung" : "OK")
            .arg(n);
    }
    return QStringLiteral("%1,Update,Value,%2,%3.000;")
        .arg(position)
        .arg(n / devices % 8 + 1)
        .arg(n);
}

// Runs in the child process. It prints its port, waits for the desktop to connect, sends the
// snapshots and then the paced stream, and quits three seconds after the closing message.
int runSender(const Options &options)
{
    TTcpMsgServer server;
    server.setPort(0);
    server.setConnectionTimeout(30000);
    if (!server.setActive(true)) {
        return 2;
    }
    std::printf("%u\n", unsigned(server.ListeningPort()));
    // Standard output is a pipe here and would hold the line back; the parent waits for exactly
    // this line to learn the port.
    std::fflush(stdout);

    const int total = options.rate * options.seconds;
    int sent = 0;
    QElapsedTimer clock;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(1);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // The number due follows from the time elapsed, not from the count of ticks, so a late
        // tick catches up. At 10,000 per second, 2.5 ms after the start 25 updates are due. The
        // cap at total makes the test for the end below exact.
        const qint64 due =
            std::min<qint64>(total, clock.nsecsElapsed() * options.rate / 1000000000);
        for (; sent < due; ++sent) {
            server.BroadcastMessage(update(sent, options.devices, options.atOnceEvery));
        }
        // The timer stops first, so the closing message goes out once. The three seconds leave the
        // socket time to deliver what is still queued.
        if (sent == total) {
            pace.stop();
            server.BroadcastMessage(QStringLiteral("-1,ShowMessage,end;"));
            QTimer::singleShot(3000, qApp, &QCoreApplication::quit);
        }
    });
    QObject::connect(&server, &TTcpMsgServer::OnMsgConnect, [&] {
        // What the service sends every client that connects, then the stream after a second.
        for (int position = 0; position < options.devices; ++position) {
            server.BroadcastMessage(snapshot(position));
        }
        QTimer::singleShot(1000, [&] {
            // The clock starts before the timer, so the first tick already has a valid elapsed
            // time.
            clock.start();
            pace.start();
        });
    });
    return QCoreApplication::exec();
}

// --- the desktop's side -----------------------------------------------------------------------

struct Percentiles
{
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Takes a copy because it sorts. The index is rounded down: for 1000 values the p99 is at 0.99 ×
// 999 = 989.01, so element 989. No values give zeros.
Percentiles percentiles(std::vector<double> values)
{
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[size_t(q * double(values.size() - 1))];
    };
    return {at(0.5), at(0.99), values.back()};
}

// Starts this same program as the sender, wires up the receive path with time stamps at three
// points (arrival, list, model) and runs until the closing message or the time limit.
int runDesktop(const Options &options, const QString &program)
{
    QProcess sender;
    // The sender's errors appear on our stderr, while its standard output stays readable for the
    // port.
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sender.start(program,
                 {QStringLiteral("--send"), QStringLiteral("--rate"), QString::number(options.rate),
                  QStringLiteral("--seconds"), QString::number(options.seconds),
                  QStringLiteral("--devices"), QString::number(options.devices),
                  QStringLiteral("--at-once-every"), QString::number(options.atOnceEvery)});
    if (!sender.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the sender did not start\n");
        return 2;
    }
    const quint16 port = quint16(sender.readLine().trimmed().toUInt());

    const int total = options.rate * options.seconds;
    // Arrival of update n on the reader thread, in nanoseconds of the steady clock.
    std::vector<std::atomic<qint64>> arrival(static_cast<size_t>(total));
    std::vector<qint64> applied(size_t(total), 0);
    std::vector<double> toList;
    std::vector<double> toModel;
    toList.reserve(size_t(total));
    toModel.reserve(size_t(total));
    // Updates already in the device list that no recorded model refresh has covered yet.
    std::vector<int> waitingForModel;
    const auto now = [] {
        return Clock::now().time_since_epoch().count();
    };

    TVeridanesList<RVeridane> devices = bench_support::loadedDevices(options.devices);
    TTCPMsgClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    client.SetConnectionTimeout(60000);
    // Connected before the pipeline, so it runs first on the reader thread.
    QObject::connect(
        &client, &TTCPMsgClient::MsgData, &client,
        [&](const QString &text) {
            const int n = sequenceOf(text);
            if (text.contains(u"Update,Value") || text.contains(u"AlarmWarnung")) {
                // The number is an index into arrival, so it has to lie within the stream.
                if (n >= 0 && n < total) {
                    arrival[size_t(n)].store(now(), std::memory_order_relaxed);
                }
            }
        },
        Qt::DirectConnection);
    TReceivePipeline pipeline(client, devices);
    TMessageDispatcher dispatcher(devices);
    TVeridanesDataSource model(devices, GridView::Table);
    QTableView view;
    view.setModel(&model);
    view.resize(1600, 1000);
    if (options.view) {
        view.show();
    }

    bool snapshotsDone = false;
    qint64 firstSnapshot = 0;
    qint64 snapshotsApplied = 0;
    int snapshotCount = 0;
    bool finished = false;
    double longestDispatchMs = 0;
    QObject::connect(&pipeline, &TReceivePipeline::ServiceMessages, &dispatcher,
                     [&](const QStringList &batch) {
                         QElapsedTimer took;
                         took.start();
                         dispatcher.ProcessServiceMessages(batch);
                         longestDispatchMs = std::max(longestDispatchMs, took.nsecsElapsed() / 1e6);
                         // Taken after the whole batch, so all its messages share one time: in a
                         // batch of 30 the first counts as applied only when the last is.
                         const qint64 at = now();
                         for (const QString &message : batch) {
                             if (message.contains(u"Update,Online")) {
                                 // The first and the last snapshot set the two times whose
                                 // difference is printed. The last one also opens the measurement,
                                 // which the watch timer below picks up.
                                 if (snapshotCount++ == 0) {
                                     firstSnapshot = at;
                                 }
                                 if (snapshotCount == options.devices) {
                                     snapshotsApplied = at;
                                     snapshotsDone = true;
                                 }
                                 continue;
                             }
                             // The sender broadcasts this after its last update, so the stream is
                             // over when it arrives.
                             if (message.startsWith(u"-1,ShowMessage,end")) {
                                 finished = true;
                                 continue;
                             }
                             const int n = sequenceOf(message);
                             if (n < 0 || n >= total) {
                                 continue;
                             }
                             applied[size_t(n)] = at;
                             // Nanoseconds to milliseconds: 2,500,000 ns become 2.5.
                             toList.push_back(double(at - arrival[size_t(n)].load()) / 1e6);
                             waitingForModel.push_back(n);
                         }
                     });
    // Refreshes the model first and takes the time afterwards, so the refresh itself is included.
    // Each waiting update is counted once, at the first such refresh after it was noted; a second
    // signal straight after finds the list empty.
    const auto modelRefreshed = [&] {
        model.DataChanged();
        const qint64 at = now();
        for (const int n : waitingForModel) {
            toModel.push_back(double(at - arrival[size_t(n)].load()) / 1e6);
        }
        waitingForModel.clear();
    };
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshListViewNow, &model, modelRefreshed);
    QObject::connect(&dispatcher, &TMessageDispatcher::RefreshDataGrid, &model, modelRefreshed);
    // Connected to the model directly: this refresh records no times, and waiting updates stay in
    // the list until the dispatcher asks for one.
    QObject::connect(&pipeline.LinkStatus(), &TLinkStatus::DevicesChanged, &model,
                     &TVeridanesDataSource::DataChanged);

    bench_support::StallMeter stalls;
    bool measuring = false;

    pipeline.Start();
    pipeline.Connect();

    QElapsedTimer wall;
    double cpuAtStart = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Runs once, when the last snapshot has been applied. Stalls, CPU and wall time all start
        // here, so the snapshots and the first paint are left out.
        if (snapshotsDone && !measuring) {
            measuring = true;
            stalls.Restart();
            cpuAtStart = bench_support::cpuSeconds();
            wall.start();
        }
        // The limit is for a closing message that does not arrive: with 10 seconds of stream it is
        // 40,000 ms after the measurement began.
        if (finished || (wall.isValid() && wall.elapsed() > (options.seconds + 30) * 1000)) {
            QCoreApplication::quit();
        }
    });
    watch.start();
    QApplication::exec();
    // CPU and wall time are read before the link is closed, so the shutdown is not counted.
    const double cpu = bench_support::cpuSeconds() - cpuAtStart;
    const double wallSeconds = wall.isValid() ? wall.elapsed() / 1000.0 : 0;

    client.SetActive(false);
    pipeline.Stop();
    // The sender quits by itself three seconds after its closing message, so this wait normally
    // ends well within ten seconds.
    sender.waitForFinished(10000);

    const Percentiles list = percentiles(toList);
    const Percentiles grid = percentiles(toModel);
    std::printf("devices %d, updates %zu of %d at %d per second\n", options.devices, toList.size(),
                total, options.rate);
    std::printf("500 snapshots applied in %.1f ms (first to last)\n",
                double(snapshotsApplied - firstSnapshot) / 1e6);
    std::printf("GUI thread longest stall: %.1f ms (longest dispatch of one batch %.2f ms)\n",
                stalls.LongestStallMs(), longestDispatchMs);
    std::printf("frame arrival -> device list: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                list.median, list.p99, list.max);
    std::printf("frame arrival -> grid model refresh: median %.0f ms, p99 %.0f ms, max %.0f ms\n",
                grid.median, grid.p99, grid.max);
    std::printf("desktop CPU: %.2f s in %.1f s wall (%.0f %% of one core)\n", cpu, wallSeconds,
                wallSeconds > 0 ? 100.0 * cpu / wallSeconds : 0.0);
    // Succeeds only if as many updates were recorded as the sender was told to send; a single lost
    // one gives exit code 1.
    return toList.size() == size_t(total) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Read from argv because no application object exists yet, and the role decides which kind is
    // created: the sender needs no GUI.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const Options options = parse(arguments);
    if (arguments.contains(QStringLiteral("--send"))) {
        QCoreApplication app(argc, argv);
        return runSender(options);
    }
    // Must be set before QApplication is constructed, or the run would need a real display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runDesktop(options, QCoreApplication::applicationFilePath());
}
