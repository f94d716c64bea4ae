#pragma once

// VeriDane_Service as a program with its devices: the controller simulator over loopback TCP
// or a socat pseudo-terminal pair, the real Firebird database and a desktop-side client on the
// message link.

#include "controller_sim.h"
#include "msg_test_client.h"
#include "program_folder_fixture.h"
#include "service_process.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace device_e2e {

inline const QString started = QStringLiteral("tiStartup: erfolgreich gestartet");
inline const QString recipient = QStringLiteral("wart@example.org");

struct SensorRow
{
    int input;
    int type;
    bool open;
    bool operator==(const SensorRow &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const SensorRow &r)
{
    return os << "{" << r.input << "," << r.type << "," << (r.open ? "open" : "closed") << "}";
}

class DeviceService : public ::testing::Test
{
protected:
    DeviceService()
    {
        folder.setOption(1, QStringLiteral("True"));
        folder.setOption(2, recipient);
        client.setAnswerKeepAlives(true);
    }

    void TearDown() override
    {
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }

    // The simulated controller starts silent: the client connects before its first line.
    void startSim(const QStringList &link, const QStringList &more = {})
    {
        sim = std::make_unique<testing_support::ControllerSim>(
            link + QStringList{"--interval", "500", "--input", "1:20.0:\u00b0C:Te"} + more);
        ASSERT_TRUE(sim->isReady()) << sim->failure().toStdString();
        ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    }

    void addController(int comPort = 0)
    {
        const quint16 port = comPort == 0 ? sim->tcpPort() : 0;
        folder.addDevice(1, QStringLiteral("Riff"), comPort,
                         port ? QStringLiteral("127.0.0.1") : QString(), port);
        folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"));
    }

    void setLimits(double hiHi, double hysteresis)
    {
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET ALARM_HL = ?, HYSTERESE = ?, "
                                  "ALARM_LL = -999, WARNUNG_HL = 999, WARNUNG_LL = -999 WHERE "
                                  "VERIDANE_ID = 1 AND EINGANG_ID = 1"),
                   {hiHi, hysteresis});
        tr.commit();
    }

    // Starts the service, connects the client (it gets the device's snapshot) and lets the
    // controller print.
    // Without debugLines stderr gets what the journal gets; the client then waits for the link.
    void startService(bool debugLines = true)
    {
        service = std::make_unique<testing_support::ServiceProcess>(folder.path());
        service->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
        service->setDebugLines(debugLines);
        ASSERT_TRUE(service->start());
        const auto port = quint16(folder.settings().messageLinkPort);
        if (debugLines) {
            ASSERT_TRUE(service->waitForLine(started)) << service->output().toStdString();
            // Its own line too: until it listens, another test's process may hold the port.
            ASSERT_TRUE(
                service->waitForLine(QStringLiteral("Listening on port %1").arg(port), 35000))
                << service->output().toStdString();
            startedAt.start();
            ASSERT_TRUE(client.connectTo(port));
        } else {
            // Its own line, not a probe: another test's process may hold the port meanwhile.
            ASSERT_TRUE(
                service->waitForLine(QStringLiteral("Listening on port %1").arg(port), 35000))
                << service->output().toStdString();
            startedAt.start();
            ASSERT_TRUE(client.connectTo(port));
        }
        // Set-up, not a bound under test: a loaded machine may take its time.
        ASSERT_TRUE(waitFor(QRegularExpression(QStringLiteral("^0,Update,Online,")), 30000))
            << service->output().toStdString();
        ASSERT_TRUE(sim->set(QStringLiteral("MODE NORMAL")));
    }

    // The messages the client received, each with its ";".
    QStringList messages() const
    {
        QStringList out = client.joinedTexts().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &m : out)
            m += QLatin1Char(';');
        return out;
    }

    bool waitFor(const QString &message, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return messages().contains(message); }, timeoutMs);
    }

    bool waitFor(const QRegularExpression &message, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return !messages().filter(message).isEmpty(); }, timeoutMs);
    }

    qsizetype count(const QString &message) const { return messages().count(message); }

    // The state mails are held back for ten seconds after the devices were loaded.
    void waitForTheMailWindowToEnd() const
    {
        const qint64 rest = 10500 - startedAt.elapsed();
        if (rest > 0)
            QTest::qWait(int(rest));
    }

    // Comes online and answers its firmware and memory queries.
    void expectOnlineWithQueriesAnswered(const QString &link)
    {
        ASSERT_TRUE(waitFor("0,Update,State,Online;")) << service->output().toStdString();
        ASSERT_TRUE(waitFor("0,Update,Firmware,veridaneI V28 EN;"));
        ASSERT_TRUE(waitFor("0,Update,Memory,25;"));
        ASSERT_TRUE(waitFor("0,Update,Value,1,20.000;"));
        EXPECT_TRUE(service->hasLine(QStringLiteral("Sende DV zu Gerät über %1: 0").arg(link)));
        EXPECT_TRUE(service->hasLine(QStringLiteral("Sende DI zu Gerät über %1: 0").arg(link)));
        // The answers follow their commands: the device took "DV" before the firmware went out.
        const QStringList commands = sim->command(QStringLiteral("COMMANDS")).mid(1);
        ASSERT_GE(commands.size(), 2);
        EXPECT_EQ(commands[0].section(' ', 1, 1), QStringLiteral("V"));
        EXPECT_EQ(commands.last().section(' ', 1, 1), QStringLiteral("I"));
    }

    // Every command the device took had its letter at least this long after the "D".
    void expectPausesOfAtLeast(int ms)
    {
        const QStringList commands = sim->command(QStringLiteral("COMMANDS")).mid(1);
        ASSERT_FALSE(commands.isEmpty());
        for (const QString &c : commands)
            EXPECT_GE(c.section(' ', 2, 2).toInt(), ms) << c.toStdString();
        EXPECT_EQ(sim->command(QStringLiteral("VIOLATIONS")).value(0), QStringLiteral("OK 0"));
    }

    QList<SensorRow> sensorRows()
    {
        fb::Transaction tr = folder.database().begin();
        QList<SensorRow> rows;
        for (const fb::Row &r :
             tr.query(QStringLiteral("SELECT EINGANG_ID, TYP, GEHT FROM LOGGING_SENSOR WHERE "
                                     "VERIDANE_ID = 1 ORDER BY KOMMT, EINGANG_ID, TYP")))
            rows << SensorRow{r[0].toInt(), r[1].toInt(), fb::isNull(r[2])};
        return rows;
    }

    bool waitForRows(const QList<SensorRow> &rows, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return sensorRows() == rows; }, timeoutMs);
    }

    QString mailLine(const QString &subject, const QString &body) const
    {
        return QStringLiteral("Sendmail: %1, %2, %3").arg(recipient, subject, body);
    }

    QTemporaryDir userConfig;
    testing_support::ProgramFolderFixture folder;
    std::unique_ptr<testing_support::ControllerSim> sim;
    std::unique_ptr<testing_support::ServiceProcess> service;
    MsgTestClient client;
    QElapsedTimer startedAt;
};

} // namespace device_e2e
