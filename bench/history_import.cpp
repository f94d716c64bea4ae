// A history download of many lines into the real Firebird database while other controllers
// keep reporting: the service module in this process (its main thread measured), the
// controller simulators in a thread of their own on loopback TCP. Reports the rows stored per
// second (from the end of the reception to the last row committed) and the longest stall of the
// main thread from the start of the download to the last row, and from the start of the
// storing ("Importieren") on. Then, in the same run, the floor: the same number of rows written
// through the service's own write path alone (as bench_value_rows_write does), and the import's
// rows per second as a share of it.
// Not run by ctest. Needs VERIDANE_TEST_INI (the test login).
//
//   bench_history_import [--lines 100000] [--devices 50]

#include "platform/logging/logger.h"
#include "program_folder_fixture.h"
#include "service/history_download.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"
#include "tools/sim/controller/controller_simulator.h"
#include "tools/sim/controller/tcp_device_link.h"
#include "value_rows_floor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Options
{
    int lines = 100000;
    int devices = 50;
};

Options parseOptions(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int value = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--lines"))
            o.lines = std::clamp(value, 1, 1000000);
        else if (args.at(i) == QLatin1String("--devices"))
            o.devices = std::clamp(value, 0, 500);
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    std::printf("history lines %d, other controllers %d\n", options.lines, options.devices);
    // As the service runs: stderr takes no debug lines, so none is made unless a log viewer
    // connects; measured with them, the import would be the logging's speed.
    if (!logging::setupLogger({.stderrDebug = false}))
        std::fprintf(stderr, "the log output does not listen; debug lines stay off\n");
    if (logging::debugWanted()) {
        std::fprintf(stderr, "debug lines are wanted: the figures would not be the service's\n");
        return 1;
    }

    // The simulators live in their own thread: their printing does not count as the service's.
    QThread simThread;
    simThread.start();
    QObject simContext;
    simContext.moveToThread(&simThread);
    std::vector<std::unique_ptr<ControllerSimulator>> sims;
    std::vector<int> ports;
    QMetaObject::invokeMethod(
        &simContext,
        [&] {
            for (int i = 0; i <= options.devices; ++i) {
                ControllerState state;
                DisplayInput input;
                input.code = QStringLiteral("Te");
                input.value = QStringLiteral("25.0");
                input.unit = QStringLiteral("C");
                state.inputs[1] = input;
                auto sim = std::make_unique<ControllerSimulator>(
                    std::move(state), std::make_unique<TcpDeviceLink>(0));
                QString error;
                if (!sim->start(&error))
                    std::fprintf(stderr, "simulator %d: %s\n", i, qPrintable(error));
                ports.push_back(sim->link().address().section('=', 1).toInt());
                sims.push_back(std::move(sim));
            }
            sims.front()->history().control(QStringLiteral("GENERATE %1 8 1").arg(options.lines),
                                            QDateTime::currentDateTime());
        },
        Qt::BlockingQueuedConnection);

    testing_support::ProgramFolderFixture folder;
    for (int i = 0; i <= options.devices; ++i) {
        folder.addDevice(i + 1, QStringLiteral("Becken %1").arg(i + 1), 0,
                         QStringLiteral("127.0.0.1"), ports[size_t(i)]);
        folder.setInput(i + 1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("C"));
    }
    auto module = makeServiceModule(folder.path());
    module->meMsg().setStoring(false);
    bool finished = false;
    bool storing = false;
    QElapsedTimer clock;
    // When each step of the download began, for the report.
    std::vector<std::pair<QString, qint64>> steps;
    QObject::connect(&module->ClientLink(), &ServiceClientLink::clientMessage,
                     [&](const QString &text) {
                         if (text.startsWith(QLatin1String("0,Update,Action,")))
                             steps.emplace_back(text.section(',', 3, 3), clock.nsecsElapsed());
                         if (text.startsWith(QLatin1String("0,Update,Action,Importieren")))
                             storing = true;
                         if (text.startsWith(QLatin1String("0,Update,DownloadFinished")))
                             finished = true;
                     });
    if (!startWithoutDelay(*module)) {
        std::fprintf(stderr, "the service module did not load\n");
        return 1;
    }
    QTest::qWaitFor([&] { return module->VeridaneList()[0].State.toText() == "Online"; }, 20000);
    QTest::qWait(3000); // firmware and memory queries answered

    // The main thread's ticks: the longest gap between two is its longest stall.
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    qint64 longestStoring = 0;
    std::map<QString, qint64> longestByStep; // by the step that ran
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        if (!steps.empty()) {
            qint64 &phase = longestByStep[steps.back().first];
            phase = std::max(phase, now - last);
        }
        if (storing)
            longestStoring = std::max(longestStoring, now - last);
        last = now;
    });
    last = clock.nsecsElapsed();
    ticker.start();
    module->Histories().StartDownload(0, std::nullopt);
    if (!QTest::qWaitFor([&] { return finished; }, 600000)) {
        std::fprintf(stderr, "the download did not finish\n");
        return 1;
    }
    const qint64 receivedAt = clock.nsecsElapsed();
    QTest::qWaitFor([&] { return module->Database().HistoryDatabase()->queued() == 0; }, 600000);
    const qint64 storedAt = clock.nsecsElapsed();
    ticker.stop();

    fb::Transaction tr = folder.database().begin();
    const int rows =
        tr.queryValue(
              QStringLiteral("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = 1"))
            .toInt();
    tr.commit();
    std::printf("rows stored %d\n", rows);
    for (const auto &[action, at] : steps)
        std::printf("  %-12s at %6.2f s\n", qPrintable(action), at / 1e9);
    std::printf("  %-12s at %6.2f s\n", "last row", storedAt / 1e9);
    // The import: from the end of the reception (the checking pass begins) to the last row.
    qint64 importFrom = receivedAt;
    for (const auto &[action, at] : steps)
        if (action == QLatin1String("Extrahieren"))
            importFrom = at;
    const double importRate = rows / std::max(1e-9, (storedAt - importFrom) / 1e9);
    std::printf("import %.2f s, %.0f rows per s (goal 10000)\n", (storedAt - importFrom) / 1e9,
                importRate);
    std::printf("rows per second from the start %.0f\n", rows / (storedAt / 1e9));
    std::printf("longest main-thread stall %.1f ms (goal 50), while storing %.1f ms\n",
                longest / 1e6, longestStoring / 1e6);
    for (const auto &[step, stall] : longestByStep)
        std::printf("  longest stall while %-12s %.1f ms\n", qPrintable(step), stall / 1e6);

    module->ServiceShutdown();

    // The floor, on a device of its own, while the other controllers are quiet: the history
    // database worker's portions and its batches of 20 portions a transaction.
    const int floorKey = options.devices + 2;
    constexpr int portionsPerTransaction = 20;
    folder.addDevice(floorKey, QStringLiteral("Boden"), 0, QString(), 0);
    const double floorRate =
        writeValueRowsInPortions(folder.database(), makeValueRows(std::max(rows, 1), floorKey),
                                 HistoryDownload::portion, portionsPerTransaction);
    std::printf("write path alone (writeValueRowsEach, %d rows a call, %d calls a transaction): "
                "%.0f rows per s\n",
                HistoryDownload::portion, portionsPerTransaction, floorRate);
    std::printf("import / write path: %.2f x (goal 0.8)\n", importRate / floorRate);
    QMetaObject::invokeMethod(
        &simContext, [&] { sims.clear(); }, Qt::BlockingQueuedConnection);
    simThread.quit();
    simThread.wait();
    return rows == options.lines ? 0 : 2;
}
