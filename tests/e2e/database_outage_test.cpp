// VeriDane_Service with its database behind a proxy that goes silent: devices and clients are
// served throughout, the outage is logged once, and the come and go rows of the outage reach the
// database afterwards with the times of their events.

#include "device_service_fixture.h"
#include "pausable_tcp_proxy.h"

using device_e2e::DeviceService;
using device_e2e::SensorRow;

namespace {

const QString notAnswering = QStringLiteral("Database: not answering");

class DatabaseOutage : public DeviceService
{
protected:
    DatabaseOutage()
        : proxy(quint16(folder.settings().database.port))
    {
        EXPECT_TRUE(proxy.start());
        folder.settings().database.server = QStringLiteral("127.0.0.1");
        folder.settings().database.port = proxy.port();
        folder.saveSettings();
    }

    void TearDown() override
    {
        proxy.resume();
        DeviceService::TearDown();
    }

    // The controller linked and showing 20.0, its high alarm at 30.
    void startControllerWithAlarmAt30(bool debugLines = true)
    {
        startSim({"--tcp", "0"});
        addController();
        setLimits(30, 0.5);
        startService(debugLines);
        ASSERT_TRUE(waitFor("0,Update,Value,1,20.000;"));
    }

    // Sets the controller's value and waits until the client sees it, timing when it did.
    QDateTime showValue(const QString &value, const QString &expected)
    {
        EXPECT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE %1").arg(value)));
        EXPECT_TRUE(waitFor(expected)) << expected.toStdString();
        return QDateTime::currentDateTime();
    }

    struct Times
    {
        QDateTime come;
        QDateTime go;
    };

    QList<Times> alarmTimes()
    {
        fb::Transaction tr = folder.database().begin();
        QList<Times> out;
        for (const fb::Row &r : tr.query(QStringLiteral("SELECT KOMMT, GEHT FROM LOGGING_SENSOR "
                                                        "WHERE VERIDANE_ID = 1 AND TYP = 1 "
                                                        "ORDER BY KOMMT")))
            out.append({r[0].toDateTime(), fb::isNull(r[1]) ? QDateTime() : r[1].toDateTime()});
        return out;
    }

    void reloadWithoutTheDatabase(bool hung);

    // The device list read and linked a second time.
    bool waitForSecondLoad(int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                return service->output().count(
                           QLatin1String("VeridaneList: Before Setup Devices 1")) == 2;
            },
            timeoutMs);
    }

    testing_support::PausableTcpProxy proxy;
};

} // namespace

TEST_F(DatabaseOutage, ASilentDatabaseStopsNoDeviceWorkAndLosesNoComeOrGo)
{
    ASSERT_NO_FATAL_FAILURE(startControllerWithAlarmAt30());

    proxy.pause();
    QElapsedTimer silent;
    silent.start();
    // An alarm of about two seconds, and a spell of regulating, while nothing gets through.
    const QDateTime firstCome = showValue(QStringLiteral("30.1"), "0,Update,Alarm,1,1;");
    QTest::qWait(2000);
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 29.4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,Alarm,1,0;") == 2; }, 10000));
    const QDateTime firstGo = QDateTime::currentDateTime();
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS +")));
    ASSERT_TRUE(waitFor("0,Update,InputStatus,1,+;"));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS BLANK")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,InputStatus,1,_;") == 2; }, 10000));
    ASSERT_TRUE(service->waitForLine(notAnswering, 20000)) << service->output().toStdString();

    // Values still reach the client all through the outage.
    int step = 0;
    while (silent.elapsed() < 22000) {
        const QString value = QStringLiteral("2%1.5").arg(step % 10);
        showValue(value, QStringLiteral("0,Update,Value,1,%1;").arg(value + QStringLiteral("00")));
        ++step;
        QTest::qWait(1500);
    }
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 30.2")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,Alarm,1,1;") == 2; }, 10000));
    const QDateTime secondCome = QDateTime::currentDateTime();
    QTest::qWait(1000);
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 29.3")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,Alarm,1,0;") == 3; }, 10000));
    const QDateTime secondGo = QDateTime::currentDateTime();
    while (silent.elapsed() < 30000)
        QTest::qWait(200);
    EXPECT_TRUE(sensorRows().isEmpty()); // nothing got through

    proxy.resume();
    ASSERT_TRUE(service->waitForLine(QStringLiteral("Database: answering again"), 30000))
        << service->output().toStdString();
    EXPECT_EQ(service->output().count(notAnswering), 1);
    ASSERT_TRUE(waitForRows({{1, 1, false}, {1, 6, false}, {1, 1, false}}, 20000))
        << service->output().toStdString();

    const QList<Times> alarms = alarmTimes();
    ASSERT_EQ(alarms.size(), 2);
    const auto near = [](const QDateTime &stored, const QDateTime &seen) {
        // The client sees an event a moment after the service took its time.
        const qint64 lag = stored.msecsTo(seen);
        return lag >= -50 && lag < 1500;
    };
    EXPECT_TRUE(near(alarms[0].come, firstCome)) << alarms[0].come.toString().toStdString();
    EXPECT_TRUE(near(alarms[0].go, firstGo)) << alarms[0].go.toString().toStdString();
    EXPECT_TRUE(near(alarms[1].come, secondCome)) << alarms[1].come.toString().toStdString();
    EXPECT_TRUE(near(alarms[1].go, secondGo)) << alarms[1].go.toString().toStdString();
    EXPECT_LT(alarms[0].come.msecsTo(alarms[0].go), 5000); // about two seconds, not the outage
}

TEST_F(DatabaseOutage, StopDuringAnOutageEndsWithinSecondsNamingTheRowsLeft)
{
    ASSERT_NO_FATAL_FAILURE(startControllerWithAlarmAt30());
    proxy.pause();
    showValue(QStringLiteral("30.1"), "0,Update,Alarm,1,1;");
    ASSERT_TRUE(service->waitForLine(notAnswering, 20000)) << service->output().toStdString();

    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(service->stop(15000)) << service->output().toStdString();
    EXPECT_LT(stopping.elapsed(), 8000);
    EXPECT_EQ(service->exitCode(), 0);
    const QRegularExpression left(QStringLiteral("Database: stopped with (\\d+) rows not written"));
    const QRegularExpressionMatch match = left.match(service->output());
    ASSERT_TRUE(match.hasMatch()) << service->output().toStdString();
    // At least the alarm's come and the stop row.
    EXPECT_GE(match.captured(1).toInt(), 2);
}

// The stored history waits for the database: the user is never told "Fertig" for rows that a stop
// then loses, and hears the error instead.
TEST_F(DatabaseOutage, AHistoryDownloadIntoASilentDatabaseEndsWithTheErrorAtTheStop)
{
    startSim({"--tcp", "0"});
    addController();
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_TRUE(waitFor("0,Update,Value,1,20.000;"));
    ASSERT_EQ(sim->command(QStringLiteral("HISTORY GENERATE 2000 8 1")).value(0),
              QStringLiteral("OK 2000"));
    proxy.pause();
    client.sendText(QStringLiteral("0,StartDownload,;"));
    ASSERT_TRUE(waitFor("0,Update,Action,Importieren,5;", 60000));
    ASSERT_TRUE(service->waitForLine(notAnswering, 30000)) << service->output().toStdString();
    QTest::qWait(2000);
    EXPECT_EQ(count("0,Update,Action,Fertig,6;"), 0);
    EXPECT_EQ(count("0,Update,DownloadFinished;"), 0);

    ASSERT_TRUE(service->stop(15000)) << service->output().toStdString();
    EXPECT_TRUE(waitFor("-1,ShowMessageError,Fehler beim Download! Veridane-ID: 1;", 5000))
        << messages().join(' ').right(2000).toStdString();
    EXPECT_EQ(count("0,Update,Action,Fehler,3;"), 1);
    EXPECT_EQ(count("0,Update,DownloadFinished;"), 1);
    EXPECT_EQ(count("0,Update,Action,Fertig,6;"), 0);
    EXPECT_TRUE(service->output().contains(QLatin1String("rows not written; they are lost")));
}

// What an operator reads in the journal, where the service runs without --debug.
TEST_F(DatabaseOutage, WithoutDebugTheOutageAndTheRowsLostAtTheStopReachStderr)
{
    ASSERT_NO_FATAL_FAILURE(startControllerWithAlarmAt30(false));
    proxy.pause();
    showValue(QStringLiteral("30.1"), "0,Update,Alarm,1,1;");
    ASSERT_TRUE(service->waitForLine(QStringLiteral("warning, ") + notAnswering, 20000))
        << service->output().toStdString();
    ASSERT_TRUE(service->stop(15000)) << service->output().toStdString();
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("warning, Database: stopped with \\d+ rows not written; they are lost"))
            .match(service->output())
            .hasMatch())
        << service->output().toStdString();
    EXPECT_FALSE(service->hasLine(QStringLiteral(", debug, "))) << "debug lines without --debug";
}

// A server restart or a network cut between two reads: the reload a desktop asks for after it
// reads the database anew and the devices come back.
TEST_F(DatabaseOutage, AReloadAfterTheDatabaseDroppedItsLinksReconnects)
{
    ASSERT_NO_FATAL_FAILURE(startControllerWithAlarmAt30());
    proxy.down();
    QTest::qWait(500);
    proxy.up();
    QTest::qWait(2000);
    client.sendText(QStringLiteral("-1,ClearProperty,;-1,CheckProperty,;"));
    ASSERT_TRUE(waitForSecondLoad(20000)) << service->output().toStdString();
    EXPECT_FALSE(service->hasLine(QStringLiteral("Exception: Create Properties")));
    // The controller is linked again and its values reach the client.
    showValue(QStringLiteral("21.5"), QStringLiteral("0,Update,Value,1,21.500;"));
}

// The reload the desktop sends after every options change, "ClearProperty" then "CheckProperty",
// while the database refuses or does not answer: the controller stays linked and evaluated, the
// failure is said once however often it is read again, and the new list comes once it is read.
void DatabaseOutage::reloadWithoutTheDatabase(bool hung)
{
    ASSERT_NO_FATAL_FAILURE(startControllerWithAlarmAt30());
    if (hung)
        proxy.pause();
    else
        proxy.down();
    client.sendText(QStringLiteral("-1,ClearProperty,;-1,CheckProperty,;"));
    ASSERT_TRUE(service->waitForLine(QStringLiteral("error, Exception: Create Properties"), 40000))
        << service->output().toStdString();
    // Monitored all the while, and its alarm still evaluated.
    showValue(QStringLiteral("22.5"), QStringLiteral("0,Update,Value,1,22.500;"));
    showValue(QStringLiteral("30.5"), QStringLiteral("0,Update,Alarm,1,1;"));
    // Read again, still in vain: not said again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service->output().count(QLatin1String("Exception: Create Properties")) >= 2; },
        45000))
        << service->output().toStdString();
    EXPECT_EQ(service->output().count(QLatin1String("error, Exception: Create Properties")), 1);
    EXPECT_EQ(count("0,Update,IPPortDisconnect;"), 0);
    EXPECT_EQ(service->output().count(QLatin1String("VeridaneList: Before Setup Devices")), 1);

    if (hung)
        proxy.resume();
    else
        proxy.up();
    ASSERT_TRUE(waitForSecondLoad(60000)) << service->output().toStdString();
    EXPECT_TRUE(service->hasLine(QStringLiteral("the configuration was read again")));
    showValue(QStringLiteral("23.5"), QStringLiteral("0,Update,Value,1,23.500;"));
}

TEST_F(DatabaseOutage, AClearingReloadWhileTheDatabaseRefusesKeepsTheMonitoringRunning)
{
    reloadWithoutTheDatabase(false);
}

TEST_F(DatabaseOutage, AClearingReloadWhileTheDatabaseHangsKeepsTheMonitoringRunning)
{
    reloadWithoutTheDatabase(true);
}

// A stop while a finished settings download waits for a silent database: the editor hears
// that the settings were not stored, and the journal names the device.
TEST_F(DatabaseOutage, AStopWhileADownloadedSnapshotWaitsTellsTheEditorItWasNotStored)
{
    ASSERT_NO_FATAL_FAILURE(startControllerWithAlarmAt30());
    proxy.pause();
    client.sendText(QStringLiteral("1,DownloadConfig,;"));
    ASSERT_TRUE(waitFor("0,Update,Action,Konfig. empf.,7;"));
    ASSERT_TRUE(service->waitForLine(QStringLiteral("ProcessingReceivedData Socket Data"), 30000))
        << service->output().toStdString();
    QTest::qWait(500);
    EXPECT_EQ(count("-1,FinishCommunication,;"), 0);

    ASSERT_TRUE(service->stop(20000)) << service->output().toStdString();
    EXPECT_TRUE(waitFor(QStringLiteral("-1,ShowMessageError,Die Einstellungen konnten nicht "
                                       "gespeichert werden! Veridane-ID: 1;"),
                        5000))
        << messages().join(' ').right(2000).toStdString();
    EXPECT_EQ(count("-1,FinishCommunication,;"), 1);
    EXPECT_TRUE(service->hasLine(QStringLiteral(
        "warning, GERAETE_EINSTELLUNGEN 1: the settings downloaded from device 1 were not stored")))
        << service->output().toStdString();
}

// A reload while the database is away keeps the devices in hand, says so, and reads again once
// the database is back.
TEST_F(DatabaseOutage, AReloadThatCannotReadKeepsTheDevicesAndTriesAgain)
{
    ASSERT_NO_FATAL_FAILURE(startControllerWithAlarmAt30());
    proxy.down();
    client.sendText(QStringLiteral("-1,CheckProperty,;"));
    ASSERT_TRUE(service->waitForLine(QStringLiteral("error, Exception: Create Properties"), 40000))
        << service->output().toStdString();
    EXPECT_TRUE(service->hasLine(QStringLiteral("the 1 devices loaded stay")));
    // Still monitored while the database is away.
    showValue(QStringLiteral("22.5"), QStringLiteral("0,Update,Value,1,22.500;"));

    proxy.up();
    ASSERT_TRUE(waitForSecondLoad(40000)) << service->output().toStdString();
    showValue(QStringLiteral("23.5"), QStringLiteral("0,Update,Value,1,23.500;"));
}
