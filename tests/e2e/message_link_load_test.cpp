// The message link under load: one client that sends as fast as TCP allows, thousands of
// clients, and a service that runs out of file descriptors.

#include "loopback_socket.h"
#include "msg_test_client.h"
#include "platform/posix/unique_fd.h"
#include "program_folder_fixture.h"
#include "service_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

using testing_support::ProgramFolderFixture;
using testing_support::ServiceProcess;

namespace {

const QString started = QStringLiteral("tiStartup: erfolgreich gestartet");

// A client that sends valid 988-byte frames (one whole command each) as fast as TCP takes
// them and never reads.
class Flooder
{
public:
    explicit Flooder(quint16 port)
        : socket_(testing_support::connectLoopback(port))
    {
        const QByteArray text = "-1,ChangeProperties," + QByteArray(963, 'x') + ';';
        const QByteArray frame = MsgTestClient::lengthBytes(qint32(text.size())) + text;
        for (int i = 0; i < 64; ++i)
            block_ += frame;
        if (socket_.get() >= 0)
            thread_ = std::thread([this] { run(); });
    }
    ~Flooder() { stop(); }

    bool connected() const { return socket_.get() >= 0; }
    qint64 bytesSent() const { return sent_.load(); }
    // Whether a send failed before stop() (the service closed the connection).
    bool failed() const { return failed_.load(); }
    void stop()
    {
        stop_ = true;
        ::shutdown(socket_.get(), SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run()
    {
        while (!stop_) {
            const ssize_t n =
                ::send(socket_.get(), block_.constData(), size_t(block_.size()), MSG_NOSIGNAL);
            if (n <= 0) {
                failed_ = !stop_;
                return;
            }
            sent_ += n;
        }
    }

    UniqueFd socket_;
    QByteArray block_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

// Milliseconds from connecting until the status of the one device arrives; -1 when it does not
// within 20 s.
qint64 snapshotLatency(quint16 port)
{
    MsgTestClient client;
    QElapsedTimer clock;
    clock.start();
    if (!client.connectTo(port, QHostAddress::LocalHost, 20000) ||
        !client.waitForTextCount(1, 20000 - int(clock.elapsed())))
        return -1;
    return client.texts().first().startsWith(QLatin1String("0,Update,Online,")) ? clock.elapsed()
                                                                                : -1;
}

// Raises this process's own descriptor limit so that it can hold the test's many clients.
bool allowOpenFiles(rlim_t wanted)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= wanted)
        return true;
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur >= wanted;
}

} // namespace

TEST(MessageLinkLoad, FloodingClientNeitherGrowsMemoryNorHoldsUpOtherClients)
{
    ProgramFolderFixture folder;
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    const auto port = quint16(folder.settings().messageLinkPort);
    ServiceProcess service(folder.path());
    // Each frame is a debug line; a log of several hundred MB has no place in the test.
    service.discardOutput();
    ASSERT_TRUE(service.start());
    qint64 latency = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            latency = snapshotLatency(port);
            return latency >= 0;
        },
        20000))
        << "the service did not come up";
    const qint64 baseline = service.residentBytes().value_or(0);
    ASSERT_GT(baseline, 0);

    // Measured; the limits leave room for a loaded CI machine. Without back-pressure the
    // service took about 0.4 GB a second and answered nobody for many seconds.
    constexpr qint64 latencyLimitMs = 3000;
    constexpr qint64 growthLimit = 100 * 1024 * 1024;
    Flooder flooder(port);
    ASSERT_TRUE(flooder.connected());
    QElapsedTimer flood;
    flood.start();
    qint64 worstDuring = 0;
    qint64 largest = baseline;
    int rounds = 0;
    while (flood.elapsed() < 5000) {
        QTest::qWait(250);
        latency = snapshotLatency(port);
        ++rounds;
        EXPECT_GE(latency, 0) << "no status during the flood, round " << rounds;
        EXPECT_LT(latency, latencyLimitMs) << "round " << rounds;
        worstDuring = std::max(worstDuring, latency);
        largest = std::max(largest, service.residentBytes().value_or(0));
    }
    const qint64 sent = flooder.bytesSent();
    EXPECT_FALSE(flooder.failed()) << "the service closed the flooding client";
    flooder.stop();
    const qint64 after = snapshotLatency(port);
    largest = std::max(largest, service.residentBytes().value_or(0));
    std::printf("flood: %.1f MB sent in 5 s, %d status rounds, worst %lld ms during, %lld ms "
                "after, memory %.1f MB -> %.1f MB at most\n",
                double(sent) / 1e6, rounds, static_cast<long long>(worstDuring),
                static_cast<long long>(after), double(baseline) / 1048576.0,
                double(largest) / 1048576.0);

    EXPECT_GT(sent, 10 * 1000 * 1000) << "the client hardly flooded";
    EXPECT_GE(after, 0);
    EXPECT_LT(after, latencyLimitMs);
    EXPECT_LT(largest - baseline, growthLimit);
    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(service.stop(10000));
    EXPECT_EQ(service.exitCode(), 0);
    std::printf("stop after the flood: %lld ms\n", static_cast<long long>(stopping.elapsed()));
}

TEST(MessageLinkLoad, StopsPromptlyWhileAClientFloods)
{
    ProgramFolderFixture folder;
    const auto port = quint16(folder.settings().messageLinkPort);
    ServiceProcess service(folder.path());
    service.discardOutput();
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            MsgTestClient probe;
            return probe.connectTo(port, QHostAddress::LocalHost, 1000);
        },
        20000));
    Flooder flooder(port);
    ASSERT_TRUE(flooder.connected());
    QTest::qWait(3000);
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_TRUE(service.stop(5000));
    std::printf("stop during the flood: %lld ms\n", static_cast<long long>(stopping.elapsed()));
    EXPECT_EQ(service.exitCode(), 0);
}

TEST(MessageLinkLoad, TwoThousandClientsWithTheUnitsDescriptorLimit)
{
    constexpr int clients = 2000;
    if (!allowOpenFiles(clients + 200))
        GTEST_SKIP() << "this process may not open " << clients + 200 << " files";
    ProgramFolderFixture folder;
    const auto port = quint16(folder.settings().messageLinkPort);
    ServiceProcess service(folder.path());
    service.setOpenFileLimit(65536); // as the installed unit sets it
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    if (service.openFileLimit().value_or(0) < clients + 200)
        GTEST_SKIP() << "the service may not open " << clients + 200 << " files here";

    std::vector<std::unique_ptr<MsgTestClient>> connected;
    connected.reserve(clients);
    for (int i = 0; i < clients; ++i) {
        auto client = std::make_unique<MsgTestClient>();
        client->setAnswerKeepAlives(true);
        ASSERT_TRUE(client->connectTo(port, QHostAddress::LocalHost, 10000))
            << "client " << i << service.output().right(3000).toStdString();
        connected.push_back(std::move(client));
        // Reads the service's log, which would otherwise fill its pipe and stop it.
        QCoreApplication::processEvents();
    }
    // Every connection has its reader: each client hears a keep-alive after a silent read
    // time-out (7.2 s).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &client : connected)
                if (client->keepAliveCount() == 0)
                    return false;
            return true;
        },
        60000));
    for (const auto &client : connected)
        EXPECT_TRUE(client->isConnected());
    std::printf("%d clients: service memory %.1f MB\n", clients,
                double(service.residentBytes().value_or(0)) / 1048576.0);
    EXPECT_EQ(service.output().count(QLatin1String("TCP-Msg-Connect: 127.0.0.1")), 2 * clients);
    EXPECT_FALSE(service.hasLine(QStringLiteral("Accept failed")));
    connected.clear();
    ASSERT_TRUE(service.stop(20000));
    EXPECT_EQ(service.exitCode(), 0);
}

TEST(MessageLinkLoad, FailedAcceptIsLoggedAndServingGoesOnOnceDescriptorsAreFree)
{
    ProgramFolderFixture folder;
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    const auto port = quint16(folder.settings().messageLinkPort);
    ServiceProcess service(folder.path());
    service.setOpenFileLimit(64);
    // Without --debug, as in production: what is checked below is what the journal gets.
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(QStringLiteral("Listening on port %1").arg(port), 35000))
        << service.output().toStdString();

    // The kernel completes connections into the listen queue whether or not the service can
    // take them; those it takes get the device's status.
    std::vector<std::unique_ptr<MsgTestClient>> clients;
    while (!service.hasLine(QStringLiteral("Accept failed")) && clients.size() < 200) {
        auto client = std::make_unique<MsgTestClient>();
        if (!client->connectTo(port))
            break; // the listen queue is full
        clients.push_back(std::move(client));
        QTest::qWait(20);
    }
    ASSERT_TRUE(service.waitForLine(QStringLiteral("warning, Accept failed"), 5000))
        << service.output().toStdString();
    const auto waiting = [&] {
        int count = 0;
        for (const auto &client : clients)
            count += client->textCount() == 0 ? 1 : 0;
        return count;
    };
    const double cpuBefore = service.cpuSeconds().value_or(0);
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(2000);
    const double cpuShare =
        (service.cpuSeconds().value_or(0) - cpuBefore) / (double(idle.elapsed()) / 1000.0);
    const int notServed = waiting();
    EXPECT_GT(notServed, 0);
    // The failure stays while the descriptors are taken: a few lines, no busy loop.
    EXPECT_LE(service.output().count(QLatin1String("Accept failed")), 2);
    EXPECT_LT(cpuShare, 0.3) << "the service spins on the failing accept";
    std::printf("%d clients wait; the service used %.0f %% of a CPU meanwhile\n", notServed,
                cpuShare * 100.0);
    EXPECT_TRUE(service.isRunning());

    // Half of the served clients leave; the waiting ones are taken in and served.
    int closed = 0;
    for (auto &client : clients) {
        if (client->textCount() > 0 && closed < 30) {
            client->disconnectFromServer();
            ++closed;
        }
    }
    ASSERT_GT(closed, 0);
    MsgTestClient later;
    ASSERT_TRUE(later.connectTo(port));
    EXPECT_TRUE(later.waitForTextCount(1, 15000)) << service.output().toStdString();
    EXPECT_TRUE(later.texts().value(0).startsWith(QLatin1String("0,Update,Online,")));
    EXPECT_TRUE(service.waitForLine(QStringLiteral("warning, Accepting clients again after")));
    ASSERT_TRUE(service.stop());
    EXPECT_EQ(service.exitCode(), 0);
}
