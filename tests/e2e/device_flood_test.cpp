// A controller that prints without pause, next to a quiet one: VeriDane_Service with both on
// loopback TCP (controller simulators), the real Firebird database and a desktop-side client
// on the message link. The service runs as in production, without debug lines on stderr.

#include "controller_sim.h"
#include "msg_test_client.h"
#include "program_folder_fixture.h"
#include "service_process.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testing_support::ControllerSim;

class DeviceFlood : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chatty = startSim();
        quiet = startSim();
        ASSERT_FALSE(HasFailure());
        folder.addDevice(1, QStringLiteral("Flut"), 0, QStringLiteral("127.0.0.1"),
                         chatty->tcpPort());
        folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"));
        folder.addDevice(2, QStringLiteral("Still"), 0, QStringLiteral("127.0.0.1"),
                         quiet->tcpPort());
        folder.setInput(2, 1, true, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"));

        service = std::make_unique<testing_support::ServiceProcess>(folder.path());
        service->setDebugLines(false);
        service->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
        ASSERT_TRUE(service->start());
        // The message link listens once the devices are loaded.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return client.connectTo(quint16(folder.settings().messageLinkPort)); }, 30000))
            << service->output().toStdString();
        for (const char *position : {"0", "1"}) {
            ASSERT_TRUE(waitFor(QByteArray(position) + ",Update,Memory,25;", 15000))
                << service->output().toStdString();
            ASSERT_TRUE(waitFor(QByteArray(position) + ",Update,Value,1,20.000;"));
        }
        // From here on the quiet controller prints only when told to.
        ASSERT_TRUE(quiet->set(QStringLiteral("INTERVAL 600000")));
    }

    void TearDown() override
    {
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }

    std::unique_ptr<ControllerSim> startSim()
    {
        auto sim = std::make_unique<ControllerSim>(
            QStringList{"--tcp", "0", "--interval", "500", "--input", "1:20.0:\u00b0C:Te"});
        EXPECT_TRUE(sim->isReady()) << sim->failure().toStdString();
        return sim;
    }

    // The position of a message (each comes in a frame of its own) from `from` on, or -1.
    qsizetype indexOf(const QByteArray &message, qsizetype from = 0) const
    {
        const QList<QByteArray> received = client.payloads();
        for (qsizetype i = from; i < received.size(); ++i)
            if (received[i] == message)
                return i;
        return -1;
    }

    bool waitFor(const QByteArray &message, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return indexOf(message) >= 0; }, timeoutMs);
    }

    // Reports of the flooding controller's values from `from` on.
    qsizetype chattyValuesFrom(qsizetype from) const
    {
        const QList<QByteArray> received = client.payloads();
        qsizetype n = 0;
        for (qsizetype i = from; i < received.size(); ++i)
            n += received[i].startsWith("0,Update,Value,1,") ? 1 : 0;
        return n;
    }

    QTemporaryDir userConfig;
    testing_support::ProgramFolderFixture folder;
    std::unique_ptr<ControllerSim> chatty;
    std::unique_ptr<ControllerSim> quiet;
    std::unique_ptr<testing_support::ServiceProcess> service;
    MsgTestClient client;
};

} // namespace

// The flooding controller's lines are worked off a share per pass, so the quiet controller's
// line waits at most for the pass under way and its own; beyond its queue's bound the flood is
// dropped and said so.
TEST_F(DeviceFlood, ABurstOfLinesDoesNotHoldUpAnotherDevice)
{
    ASSERT_TRUE(chatty->set(QStringLiteral("FLOOD 200000")));
    for (int round = 1; round <= 5; ++round) {
        const QByteArray value = QByteArray::number(30 + round) + ".5";
        QElapsedTimer printed;
        ASSERT_TRUE(quiet->set(QStringLiteral("INPUT 1 VALUE %1").arg(QString::fromLatin1(value))));
        ASSERT_TRUE(quiet->set(QStringLiteral("BLOCK")));
        printed.start();
        const QByteArray report = "1,Update,Value,1," + value + "00;";
        // Two passes of 250 ms and the way to the client; generous for a busy machine. With
        // the whole burst in one pass it took minutes.
        ASSERT_TRUE(waitFor(report, 10000)) << "round " << round;
        EXPECT_LT(printed.elapsed(), 2000) << "round " << round;
        if (round == 1) {
            // The burst was still being worked off when the quiet device had its turn.
            const qsizetype at = indexOf(report);
            ASSERT_TRUE(QTest::qWaitFor([&] { return chattyValuesFrom(at) > 0; }, 10000));
        }
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return service->hasLine(QStringLiteral("received lines dropped")); }, 10000))
        << service->output().right(2000).toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chatty->command(QStringLiteral("FLOOD")) == QStringList{"OK 0"}; }, 60000));
    // Still online, still served.
    ASSERT_TRUE(quiet->set(QStringLiteral("INPUT 1 VALUE 40.5")));
    ASSERT_TRUE(quiet->set(QStringLiteral("BLOCK")));
    EXPECT_TRUE(waitFor("1,Update,Value,1,40.500;"));
    EXPECT_LT(indexOf("0,Update,IPPortDisconnect;"), 0);
}

TEST_F(DeviceFlood, StopsPromptlyWithItsStopRowDuringAFlood)
{
    // Far more than the service takes in the time; it is still printing at the stop.
    ASSERT_TRUE(chatty->set(QStringLiteral("FLOOD 100000000")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service->hasLine(QStringLiteral("received lines dropped")); }, 15000));
    const qsizetype before = chattyValuesFrom(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chattyValuesFrom(0) > before + 100; }, 10000));

    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(service->stop(5000)) << "still running after " << stopping.elapsed() << " ms";
    EXPECT_EQ(service->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service->exitCode(), 0);
    EXPECT_GT(chatty->command(QStringLiteral("FLOOD")).value(0).section(' ', 1).toLongLong(), 0);
    const QStringList rows = folder.loggingTexts();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last(), QStringLiteral("Vyk-Veridane-Visual Dienst wurde beendet"));
}
