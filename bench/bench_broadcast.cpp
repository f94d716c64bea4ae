// Fan-out of short "Update" texts to 10 clients on loopback: the message server against the
// mosquitto broker in the same run. Each run is timed from the first send until every client
// has received every text. Not run by ctest.

#include "mosquitto_fanout.h"
#include "msg_test_client.h"
#include "run_times.h"
#include "service/message_server/tcp_msg_server.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One iteration makes 10 × 100,000 = 1,000,000 deliveries, which is why main asks for a single
// iteration per run.
constexpr int clientCount = 10;
constexpr int messageCount = 100000;
constexpr auto deliveryLimit = std::chrono::seconds(120);

// Builds every text before the clock starts, so formatting is not part of the measured time. For i
// = 9 the text is "9,Update,Value,2,21.125;": 9 % 16 = 9, 9 % 8 + 1 = 2 and 20 + 9 / 8 = 21.125.
std::vector<QString> updateTexts()
{
    std::vector<QString> texts;
    texts.reserve(messageCount);
    for (int i = 0; i < messageCount; ++i)
        texts.push_back(QStringLiteral("%1,Update,Value,%2,%3;")
                            .arg(i % 16)
                            .arg(i % 8 + 1)
                            .arg(20.0 + (i % 1000) / 8.0, 0, 'f', 3));
    return texts;
}

// A test client with its own thread and event loop, like a desktop program elsewhere.
class ThreadedClient
{
public:
    // Returns once the connection attempt has ended, so connected() can be read right away. The
    // thread is started first because the blocking call below waits for that thread's event loop
    // to run the lambda.
    explicit ThreadedClient(quint16 port)
    {
        thread_.start();
        client_->setKeepTexts(false);
        client_->moveToThread(&thread_);
        // Runs connectTo on the client's own thread. The blocking form also keeps the captured
        // port and connected_ valid and ordered: nobody reads the flag before it is written.
        // Calling it from thread_ itself would deadlock.
        QMetaObject::invokeMethod(
            client_.get(), [this, port] { connected_ = client_->connectTo(port); },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedClient()
    {
        QThread *home = QCoreApplication::instance()->thread();
        // Qt lets an object be moved away only from the thread it lives in, so the client
        // disconnects and hands itself back there. After that the application's thread may destroy
        // it, with no event loop of its own still running.
        QMetaObject::invokeMethod(
            client_.get(),
            [this, home] {
                client_->disconnectFromServer();
                client_->moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        // A QThread must have finished before it is destroyed, so the destructor waits for the
        // loop to end.
        thread_.quit();
        thread_.wait();
    }
    ThreadedClient(const ThreadedClient &) = delete;
    ThreadedClient &operator=(const ThreadedClient &) = delete;

    bool connected() const { return connected_; }
    int received() const { return client_->textCount(); }

private:
    QThread thread_;
    std::unique_ptr<MsgTestClient> client_ = std::make_unique<MsgTestClient>();
    bool connected_ = false;
};

void reportItems(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * messageCount * clientCount);
}

void messageServerFanout(benchmark::State &state)
{
    const std::vector<QString> texts = updateTexts();
    for (auto _ : state) {
        // A new server and new clients for each iteration. The server is declared first, so the
        // clients are destroyed and disconnected before it goes.
        TTcpMsgServer server;
        // Port 0 lets the system pick a free port; the clients ask ListeningPort() for the real
        // one.
        server.setPort(0);
        if (!server.setActive(true))
            return state.SkipWithError("the message server does not listen");
        std::vector<std::unique_ptr<ThreadedClient>> clients;
        for (int i = 0; i < clientCount; ++i)
            clients.push_back(std::make_unique<ThreadedClient>(server.ListeningPort()));
        // Both ends must agree: a client can see its connection as open before the server lists
        // it, and the first texts could then go out to fewer than ten clients.
        const bool allConnected =
            std::all_of(clients.begin(), clients.end(),
                        [](const auto &c) { return c->connected(); }) &&
            waitUntil([&] { return server.ConnectionList().size() == clientCount; },
                      std::chrono::seconds(10));
        if (!allConnected)
            return state.SkipWithError("the clients did not connect");

        const auto start = std::chrono::steady_clock::now();
        for (const QString &text : texts)
            server.BroadcastMessage(text);
        // The run counts only if all clients reach the exact number. A lost text leaves a count
        // short, and after deliveryLimit the run ends as an error instead of a time.
        const bool complete = waitUntil(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](const auto &c) { return c->received() == messageCount; });
            },
            deliveryLimit);
        if (!complete)
            return state.SkipWithError("not every client received every text");
        // Covers the send loop and the wait for the last client, not the setup above or the
        // teardown below.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    reportItems(state);
}

void mosquittoFanout(benchmark::State &state)
{
    // Converted once, outside the timed part, from the same texts the message server sends.
    std::vector<QByteArray> payloads;
    for (const QString &text : updateTexts())
        payloads.push_back(text.toUtf8());
    for (auto _ : state) {
        MosquittoFanout fanout(clientCount);
        if (!fanout.ready())
            return state.SkipWithError("the broker or its clients did not start");
        // Read after the clients are ready, so the counter holds only the broker's CPU time for
        // the delivery and not its start.
        const auto cpuBefore = fanout.brokerCpuTime();
        const auto elapsed = fanout.deliver(payloads, deliveryLimit);
        state.counters["broker_cpu_s"] = (fanout.brokerCpuTime() - cpuBefore).count();
        if (!elapsed) {
            const std::string text = "subscribers still miss " +
                                     std::to_string(fanout.missing(messageCount)) + " messages";
            return state.SkipWithError(text.c_str());
        }
        state.SetIterationTime(std::chrono::duration<double>(*elapsed).count());
    }
    reportItems(state);
}

// Prints the runs as usual and keeps each benchmark's times for the comparison.
class ComparingReporter : public benchmark::ConsoleReporter
{
public:
    // On a terminal the default options add colour; output to a file or pipe keeps the table
    // without colour codes.
    ComparingReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            times_.add(run);
    }

    // Call it after the benchmarks have run. The two names must stay those that main registers, or
    // the medians are not found.
    void printComparison() const
    {
        const auto server = times_.median("message_server_fanout");
        const auto broker = times_.median("mosquitto_fanout");
        std::printf("\n%d texts to %d clients, median of the runs:\n", messageCount, clientCount);
        std::printf("%s\n", summaryLine("message server:", server).c_str());
        std::printf("%s\n", summaryLine("mosquitto:     ", broker).c_str());
        // Skipped when either side has no median, and a zero is never divided by. A result of 2.00
        // means the broker took twice as long.
        if (server && broker && *server > 0)
            std::printf("  mosquitto / message server: %.2f\n", *broker / *server);
    }

private:
    RunTimes times_;
};

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run: ~ThreadedClient asks it for the thread to hand the
    // client back to.
    QCoreApplication app(argc, argv);
    // UseManualTime makes the library take the times set with SetIterationTime; otherwise setup
    // would count too. Three repetitions give the comparison a median.
    for (const auto &[name, run] : {std::pair{"message_server_fanout", &messageServerFanout},
                                    std::pair{"mosquitto_fanout", &mosquittoFanout}})
        benchmark::RegisterBenchmark(name, run)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparison();
    benchmark::Shutdown();
    return 0;
}
