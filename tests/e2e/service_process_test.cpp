#include "logind_mock.h"
#include "msg_test_client.h"
#include "platform/secrets/secret_box.h"
#include "program_folder_fixture.h"
#include "service_process.h"
#include "test_environment.h"

#include <QDir>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

using testing_support::ProgramFolderFixture;
using testing_support::ServiceProcess;

namespace {

const QString started = QStringLiteral("tiStartup: erfolgreich gestartet");

} // namespace

TEST(ServiceProcess, StartsLoadsDevicesAndStopsCleanly)
{
    ProgramFolderFixture folder;
    folder.addDevice(3, QStringLiteral("Teich"), 0, QString(), 0);
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    folder.addDevice(2, QStringLiteral("Alt"), 0, QString(), 0, false);
    const SecretBox box = SecretBox::fromKeyFile(folder.settings().keyFile);
    const QString mailPassword = QStringLiteral("Mail-Pass-4711");
    const QString apiKey = QStringLiteral("emon-key-0815abc");
    folder.setOption(7, box.protect(mailPassword));
    folder.setOption(31, box.protect(apiKey));
    folder.settings().logPort = testing_support::freeStorablePort();
    folder.saveSettings();

    ServiceProcess service(folder.path());
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(QStringLiteral("am starten")));
    QTcpSocket viewer;
    viewer.connectToHost(QHostAddress::LocalHost, quint16(*folder.settings().logPort));
    ASSERT_TRUE(viewer.waitForConnected(5000));
    QByteArray viewed;
    QObject::connect(&viewer, &QTcpSocket::readyRead, [&] { viewed += viewer.readAll(); });

    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    const QString out = service.output();
    const auto first = out.indexOf(QLatin1String("CheckProperty, Read Veridane values ID:1"));
    const auto second = out.indexOf(QLatin1String("CheckProperty, Read Veridane values ID:3"));
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_FALSE(out.contains(QLatin1String("Read Veridane values ID:2")));
    EXPECT_TRUE(out.contains(QLatin1String("VeridaneList: Before Setup Devices 2")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return viewed.contains("tiStartup: erfolgreich gestartet"); }, 5000));
    EXPECT_TRUE(viewed.contains(", debug, tiStartup: Einstellungen laden\r\n"));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(service.stop(10000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(folder.loggingTexts(), (QStringList{"Vyk-Veridane-Visual Dienst wurde gestartet",
                                                  "Vyk-Veridane-Visual Dienst wurde beendet"}));
    const QString everything = service.output() + QString::fromUtf8(viewed);
    for (const QString &secret : {mailPassword, apiKey, folder.settings().database.password}) {
        EXPECT_FALSE(everything.contains(secret));
    }
    EXPECT_TRUE(everything.contains(QLatin1String("Password=********")));
}

TEST(ServiceProcess, HangUpAndQuitStopItLikeTerm)
{
    ProgramFolderFixture folder;
    for (const int signalNumber : {SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signalNumber);
        ServiceProcess service(folder.path());
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
        ::kill(pid_t(service.pid()), signalNumber);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isRunning(); }, 10000));
        EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(service.exitCode(), 0);
    }
    EXPECT_EQ(folder.loggingTexts(), (QStringList{"Vyk-Veridane-Visual Dienst wurde gestartet",
                                                  "Vyk-Veridane-Visual Dienst wurde beendet",
                                                  "Vyk-Veridane-Visual Dienst wurde gestartet",
                                                  "Vyk-Veridane-Visual Dienst wurde beendet"}));
}

TEST(ServiceProcess, StopRunsOnceHoweverManySignalsCome)
{
    ProgramFolderFixture folder;
    ServiceProcess service(folder.path());
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    for (int i = 0; i < 2; ++i)
        ::kill(pid_t(service.pid()), SIGTERM);
    ::kill(pid_t(service.pid()), SIGINT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isRunning(); }, 10000));
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(folder.loggingTexts(), (QStringList{"Vyk-Veridane-Visual Dienst wurde gestartet",
                                                  "Vyk-Veridane-Visual Dienst wurde beendet"}));
}

TEST(ServiceProcess, UnreadableSettingsStopTheStartWithAClearMessage)
{
    struct Case
    {
        QString key;
        QString value;
        QString message;
    };
    const Case cases[] = {
        {"MessageLink/Port", "abc", "[MessageLink] Port: \"abc\" is not a port number"},
        {"MessageLink/Port", "70000", "[MessageLink] Port: \"70000\" is not a port number"},
        {"MessageLink/Port", "-5", "[MessageLink] Port: \"-5\" is not a port number"},
        {"Database/Port", "abc", "[Database] Port: \"abc\" is not a port number"},
        {"Log/Port", "0", "[Log] Port: \"0\" is not a port number"},
        {"Log/BindAddress", "loopback", "[Log] BindAddress: \"loopback\" is not an IP address"},
        {"MessageLink/AllowedClients", "10.0.0.0/8, 10.0.0.300",
         "[MessageLink] AllowedClients: \"10.0.0.300\" is not an address or network"},
    };
    ProgramFolderFixture folder;
    const QString ini = folder.filePath(VeridaneSettings::fileName());
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + '=' + c.value).toStdString());
        folder.saveSettings();
        QSettings(ini, QSettings::IniFormat).setValue(c.key, c.value);
        ServiceProcess service(folder.path());
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isRunning(); }, 10000));
        service.stop();                    // collects the last output
        EXPECT_EQ(service.exitCode(), 78); // EX_CONFIG: systemd does not restart it
        EXPECT_TRUE(service.hasLine(
            QStringLiteral("VeriDane_Srv does not start: %1: %2").arg(ini, c.message)))
            << service.output().toStdString();
        EXPECT_FALSE(service.hasLine(QStringLiteral("am starten")));
    }
    EXPECT_TRUE(folder.loggingTexts().isEmpty());
}

TEST(ServiceProcess, TcpDeviceWithoutAPortIsLoggedAndStaysOffline)
{
    ProgramFolderFixture folder;
    folder.addDevice(1, QStringLiteral("Null"), 0, QStringLiteral("127.0.0.1"), 0);
    folder.addDevice(2, QStringLiteral("Minus"), 0, QStringLiteral("127.0.0.1"), -1);
    ServiceProcess service(folder.path());
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    for (const QString &line :
         {QStringLiteral("ID:0, no TCP link to open (IP_ADRESSE \"127.0.0.1\", PORT 0): the "
                         "device stays offline"),
          QStringLiteral("ID:1, no TCP link to open (IP_ADRESSE \"127.0.0.1\", PORT -1): the "
                         "device stays offline")})
        EXPECT_TRUE(service.hasLine(line)) << line.toStdString();
    ASSERT_TRUE(service.stop());
}

// A fatal signal of the running service leaves one crash report in Exception/ and still ends
// it by that signal (the database client library has not taken the handler over).
TEST(ServiceProcess, AFatalSignalLeavesACrashReport)
{
    const rlimit noCore{0, 0}; // the children inherit it: no core files from the test
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    ProgramFolderFixture folder;
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    ServiceProcess service(folder.path());
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    ::kill(pid_t(service.pid()), SIGABRT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isRunning(); }, 15000));
    EXPECT_EQ(service.exitStatus(), QProcess::CrashExit);

    const QDir exception(folder.filePath(QStringLiteral("Exception")));
    const QStringList reports = exception.entryList({QStringLiteral("*.el")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1) << service.output().toStdString();
    EXPECT_TRUE(reports.first().startsWith(QStringLiteral("VeriDane_Service_")));
    QFile report(exception.filePath(reports.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Signal: SIGABRT (6)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Backtrace:\n"))) << text.toStdString();
    EXPECT_TRUE(service.waitForLine(QStringLiteral("fatal SIGABRT, crash report")));
}

// The protected form of a password for veridane.ini, read from stdin under the installation key.
TEST(ServiceProcess, ProtectSecretPrintsTheProtectedForm)
{
    ProgramFolderFixture folder(false);
    const QString program =
        QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("VeriDane_Service"));
    QProcess protect;
    protect.start(program,
                  {QStringLiteral("--home"), folder.path(), QStringLiteral("--protect-secret")});
    ASSERT_TRUE(protect.waitForStarted());
    protect.write("Support-Geheim 4711\n");
    protect.closeWriteChannel();
    ASSERT_TRUE(protect.waitForFinished(15000));
    EXPECT_EQ(protect.exitCode(), 0) << protect.readAllStandardError().toStdString();
    const QString stored = QString::fromUtf8(protect.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(SecretBox::isProtected(stored)) << stored.toStdString();
    EXPECT_EQ(SecretBox::fromKeyFile(folder.settings().keyFile).reveal(stored),
              QStringLiteral("Support-Geheim 4711"));

    QProcess empty;
    empty.start(program,
                {QStringLiteral("--home"), folder.path(), QStringLiteral("--protect-secret")});
    ASSERT_TRUE(empty.waitForStarted());
    empty.closeWriteChannel();
    ASSERT_TRUE(empty.waitForFinished(15000));
    EXPECT_EQ(empty.exitCode(), 1);
    EXPECT_TRUE(empty.readAllStandardOutput().isEmpty());
}

TEST(ServiceProcess, WithoutADatabaseFileItStaysUpWithoutDevices)
{
    ProgramFolderFixture folder(false);
    ServiceProcess service(folder.path());
    // The journal hears of it without --debug.
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(QStringLiteral("error, tiStartup: Exception Open Database")))
        << service.output().toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(service.isRunning());
    ASSERT_TRUE(service.stop());
    EXPECT_EQ(service.exitCode(), 0);
}

TEST(ServiceProcess, AMessagePortTakenAtStartIsAnErrorAndListeningIsRetried)
{
    ProgramFolderFixture folder;
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    const auto port = quint16(folder.settings().messageLinkPort);
    auto squatter = std::make_unique<QTcpServer>();
    ASSERT_TRUE(squatter->listen(QHostAddress::Any, port));
    ServiceProcess service(folder.path());
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(
        service.waitForLine(QStringLiteral("error, TCP-Msg-Error: , Listen on port %1").arg(port)))
        << service.output().toStdString();
    squatter.reset();
    // Taken within the retry period; the client gets the device's snapshot.
    ASSERT_TRUE(
        service.waitForLine(QStringLiteral("warning, Listening on port %1 now").arg(port), 25000))
        << service.output().toStdString();
    MsgTestClient client;
    ASSERT_TRUE(client.connectTo(port));
    ASSERT_TRUE(client.waitForTextCount(1, 15000));
    EXPECT_TRUE(client.texts().value(0).startsWith(QLatin1String("0,Update,Online,")));
    EXPECT_EQ(service.output().count(QLatin1String("Listen on port")), 1);
    ASSERT_TRUE(service.stop());
    EXPECT_EQ(service.exitCode(), 0);
}

TEST(ServiceProcess, OfflineSwitchKeepsEveryLinkClosed)
{
    ProgramFolderFixture folder;
    QTcpServer device;
    ASSERT_TRUE(testing_support::listenOnStorablePort(device));
    folder.addDevice(1, QStringLiteral("TCP"), 0, QStringLiteral("127.0.0.1"), device.serverPort());
    struct Case
    {
        QStringList args;
        bool connects;
    };
    const Case cases[] = {{{"/offline"}, false}, {{"-OFFLINE"}, false}, {{}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ServiceProcess service(folder.path(), c.args);
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
        const bool connected = QTest::qWaitFor([&] { return device.hasPendingConnections(); },
                                               c.connects ? 5000 : 1000);
        EXPECT_EQ(connected, c.connects);
        while (device.hasPendingConnections())
            delete device.nextPendingConnection();
        ASSERT_TRUE(service.stop());
    }
}

TEST(ServiceProcess, ASecondInstanceDoesNotStart)
{
    ProgramFolderFixture folder;
    ServiceProcess first(folder.path());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForLine(QStringLiteral("am starten")));
    ServiceProcess second(folder.path());
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second.isRunning(); }, 5000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(first.isRunning());
    ASSERT_TRUE(first.stop());
}

namespace {

// The service on a system bus of the test's own, where python-dbusmock plays logind.
class ServiceUnderLogind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(logind.isRunning());
        service.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    }

    testing_support::PrivateBus bus;
    testing_support::LogindMock logind{bus.address()};
    ProgramFolderFixture folder;
    ServiceProcess service{folder.path()};
};

} // namespace

TEST_F(ServiceUnderLogind, SuspendAndResume)
{
    ASSERT_TRUE(logind.waitForInhibitorCount(1));
    ASSERT_TRUE(logind.emitPrepareForSleep(true));
    ASSERT_TRUE(service.waitForLine(QStringLiteral("Standby/Ruhezustand")));
    // The delay inhibitor goes once the row is written and the database closed.
    EXPECT_TRUE(logind.waitForInhibitorCount(0));
    ASSERT_TRUE(logind.emitPrepareForSleep(false));
    ASSERT_TRUE(service.waitForLine(QStringLiteral("AddLogging: PC: wakeup")));
    EXPECT_TRUE(logind.waitForInhibitorCount(1));
    ASSERT_TRUE(service.stop());
    EXPECT_EQ(folder.loggingTexts(),
              (QStringList{"Vyk-Veridane-Visual Dienst wurde gestartet", "PC: Suspend",
                           "PC: wakeup", "Vyk-Veridane-Visual Dienst wurde beendet"}));
}

TEST_F(ServiceUnderLogind, ShutdownAnnouncedWritesNoStopRow)
{
    ASSERT_TRUE(logind.emitPrepareForShutdown(true));
    QTest::qWait(300);
    ASSERT_TRUE(service.stop());
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(folder.loggingTexts(), QStringList{"Vyk-Veridane-Visual Dienst wurde gestartet"});
}

TEST(ServiceProcess, WithoutSystemBusItSaysSoOnceAndRunsOn)
{
    testing_support::PrivateBus bus;
    ProgramFolderFixture folder;
    ServiceProcess service(folder.path());
    service.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.deadAddress());
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    EXPECT_EQ(service.output().count(QLatin1String("Power events:")), 1);
    ASSERT_TRUE(service.stop());
}
