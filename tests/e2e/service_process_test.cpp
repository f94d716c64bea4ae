/*
 * Runs the real service as a child process in a temporary program folder and judges it from
 * outside: by its output lines, exit code, logging rows in the database, and what TCP clients
 * receive. A test first prepares device rows, options and settings, since the service reads them
 * while starting, then starts the process and waits for a known line before it acts. Logging rows
 * are mostly compared after the stop, when the closing row has been written. Later tests add mail
 * servers, a mocked logind or a second instance around the same pattern.
 */
#include "logind_mock.h"
#include "msg_test_client.h"
#include "platform/secrets/secret_box.h"
#include "program_folder_fixture.h"
#include "service_process.h"
#include "test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTime>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

using testing_support::ProgramFolderFixture;
using testing_support::ServiceProcess;

namespace {

// Shared mark for a finished start. Tests that switch the debug lines off wait for a different
// line, such as "Listening on port".
const QString started = QStringLiteral("tiStartup: erfolgreich gestartet");

} // namespace

TEST(ServiceProcess, StartsLoadsDevicesAndStopsCleanly)
{
    ProgramFolderFixture folder;
    // Devices are added out of order and device 2 is inactive. The service must therefore read 1
    // before 3, skip 2, and report a count of 2.
    folder.addDevice(3, QStringLiteral("Teich"), 0, QString(), 0);
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    folder.addDevice(2, QStringLiteral("Alt"), 0, QString(), 0, false);
    // Both options are stored encrypted under the folder's own key file, so the service can reveal
    // them. The plain texts are kept here to search the output for them at the end.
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
    // The viewer connects while the service is still starting, so that lines of the start itself
    // can be checked on the log port as well as on the process output.
    QTcpSocket viewer;
    viewer.connectToHost(QHostAddress::LocalHost, quint16(*folder.settings().logPort));
    ASSERT_TRUE(viewer.waitForConnected(5000));
    QByteArray viewed;
    // The signal needs a running event loop; the qWaitFor below keeps one turning while it checks
    // the buffer.
    QObject::connect(&viewer, &QTcpSocket::readyRead, [&] { viewed += viewer.readAll(); });

    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    const QString out = service.output();
    const auto first = out.indexOf(QLatin1String("CheckProperty, Read Veridane values ID:1"));
    const auto second = out.indexOf(QLatin1String("CheckProperty, Read Veridane values ID:3"));
    // indexOf gives -1 for a missing line. With first known to be at least 0, second > first
    // proves both that the line for device 3 exists and that it comes later.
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
    // Joined after the stop, so lines written during shutdown are searched for secrets too.
    const QString everything = service.output() + QString::fromUtf8(viewed);
    for (const QString &secret : {mailPassword, apiKey, folder.settings().database.password}) {
        EXPECT_FALSE(everything.contains(secret));
    }
    // Guards the loop above against passing for the wrong reason: the masked form proves that a
    // password field was logged at all.
    EXPECT_TRUE(everything.contains(QLatin1String("Password=********")));
}

TEST(ServiceProcess, HangUpAndQuitStopItLikeTerm)
{
    ProgramFolderFixture folder;
    // By default either signal would kill the process, which QProcess reports as CrashExit.
    // NormalExit with code 0 shows that the service handled it. Both rounds share one folder,
    // hence the two start/stop pairs expected at the end.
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
    // Three stop requests arrive back to back. If each ran the shutdown, the list below would hold
    // more than one closing row.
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
        {"Log/Debug", "maybe", "[Log] Debug: \"maybe\" is not yes/no, on/off, true/false or 1/0"},
        {"MessageLink/AllowedClients", "10.0.0.0/8, 10.0.0.300",
         "[MessageLink] AllowedClients: \"10.0.0.300\" is not an address or network"},
    };
    ProgramFolderFixture folder;
    const QString ini = folder.filePath(VeridaneSettings::fileName());
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + '=' + c.value).toStdString());
        // Writes the settings anew for each case, before the single bad value is placed on top.
        folder.saveSettings();
        // The temporary QSettings object is destroyed at the end of this statement, which writes
        // the value to disk before the service reads the file.
        QSettings(ini, QSettings::IniFormat).setValue(c.key, c.value);
        ServiceProcess service(folder.path());
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isRunning(); }, 10000));
        service.stop();                    // collects the last output
        EXPECT_EQ(service.exitCode(), 78); // EX_CONFIG: systemd does not restart it
        EXPECT_TRUE(service.hasLine(
            QStringLiteral("VeriDane_Srv does not start: %1: %2").arg(ini, c.message)))
            << service.output().toStdString();
        // The refusal must come before the service announces its start; the empty logging table
        // after the loop shows that no case got as far as writing a row.
        EXPECT_FALSE(service.hasLine(QStringLiteral("am starten")));
    }
    EXPECT_TRUE(folder.loggingTexts().isEmpty());
}

TEST(ServiceProcess, TcpDeviceWithoutAPortIsLoggedAndStaysOffline)
{
    ProgramFolderFixture folder;
    // Both rows have a valid address and differ in the port, 0 and -1. The expected lines say ID:0
    // and ID:1 because that number counts loaded devices from zero, while the database ids are 1
    // and 2.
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

// Configuration values the service refuses leave a device or an option unmonitored: the
// journal hears of each without --debug.
TEST(ServiceProcess, RefusedConfigurationValuesAreWarningsWithoutDebug)
{
    ProgramFolderFixture folder;
    // The last argument is the update interval. Each of the four devices carries one different bad
    // value: interval -5, COM port -3, an input number out of range, and TCP port -7.
    folder.addDevice(1, QStringLiteral("Intervall"), 0, QString(), 0, true, 0, -5);
    folder.addDevice(2, QStringLiteral("Schnittstelle"), -3, QString(), 0);
    folder.addDevice(3, QStringLiteral("Eingang"), 0, QString(), 0);
    folder.addDevice(4, QStringLiteral("Netz"), 0, QStringLiteral("127.0.0.1"), -7);
    {
        // Renumbers input 8 of device 3 to 9, one past the accepted range 1..8, and activates it
        // so that it matters. The commit has to happen before the service starts, or it would not
        // see the change.
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET EINGANG_ID = 9, AKTIV = TRUE "
                                  "WHERE VERIDANE_ID = 3 AND EINGANG_ID = 8"));
        tr.commit();
    }
    // Option 5 is the mail server port and option 21 the time of the first daily mail, as
    // setDailyMailsDueNow uses them, so words in their place cannot be parsed.
    folder.setOption(5, QStringLiteral("fünfundzwanzig"));
    folder.setOption(21, QStringLiteral("morgens"));
    folder.setOption(33, QStringLiteral("oft"));
    ServiceProcess service(folder.path());
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    // The usual start line is not waited for here because debug output is off; this one appears
    // without it.
    ASSERT_TRUE(service.waitForLine(QStringLiteral("Listening on port"), 20000))
        << service.output().toStdString();
    for (const QString &line : {
             QStringLiteral("warning, CheckProperty, device 1 not loaded: UPDATE_INTERVAL -5"),
             QStringLiteral("warning, CheckProperty, device 2 not loaded: COMPORT -3"),
             QStringLiteral("warning, CheckProperty, device 3: input number 9 is outside 1..8"),
             QStringLiteral("warning, CheckProperty, device 4 not linked: PORT -7"),
             QStringLiteral("warning, CheckProperty, option 5 not read"),
             QStringLiteral("warning, CheckProperty, option 21 not read"),
             QStringLiteral("warning, CheckProperty, option 33 not read"),
         })
        EXPECT_TRUE(service.hasLine(line)) << line.toStdString();
    EXPECT_FALSE(service.hasLine(QStringLiteral(", debug, "))) << "debug lines without --debug";
    ASSERT_TRUE(service.stop());
}

// "no" and "off" in the settings file keep the debug lines off the journal.
TEST(ServiceProcess, DebugSetToNoOrOffWritesNoDebugLines)
{
    // These words need a parser of their own: Qt's plain conversion of a string to bool yields
    // true for any non-empty text except "0" and "false", so "no" and "off" would switch debugging
    // on.
    for (const QString &word : {QStringLiteral("no"), QStringLiteral("off")}) {
        SCOPED_TRACE(word.toStdString());
        ProgramFolderFixture folder;
        folder.saveSettings();
        QSettings(folder.filePath(VeridaneSettings::fileName()), QSettings::IniFormat)
            .setValue(QStringLiteral("Log/Debug"), word);
        ServiceProcess service(folder.path());
        service.setDebugLines(false);
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.waitForLine(QStringLiteral("Listening on port"), 20000))
            << service.output().toStdString();
        ASSERT_TRUE(service.stop());
        // Searched after the stop, so that the lines of the shutdown are covered as well.
        EXPECT_FALSE(service.hasLine(QStringLiteral(", debug, ")))
            << service.output().toStdString();
    }
}

namespace {

const QString mailRecipient = QStringLiteral("wart@veridane.test");

// Daily mails of the first `slotCount` slots due in the current minute, to a server on loopback at
// `port` (no login). Waits first so that the minute outlasts the service's start.
void setDailyMailsDueNow(ProgramFolderFixture &folder, quint16 port, int slotCount)
{
    // Daily mails are due by the minute. At second 41 this waits about 19 s for the next minute;
    // at second 40 it goes on, with just under 20 s left for the service to start and notice the
    // slot.
    while (QTime::currentTime().second() > 40)
        QTest::qWait(500);
    folder.setOption(2, mailRecipient);
    folder.setOption(3, QStringLiteral("dienst@veridane.test"));
    folder.setOption(4, QStringLiteral("127.0.0.1"));
    folder.setOption(5, QString::number(port));
    folder.setOption(8, QStringLiteral("False"));
    // Taken once, so that the slots share the same minute even if the clock moves on during the
    // loop.
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    for (int slot = 0; slot < slotCount; ++slot) {
        // Each slot uses a pair of options, the switch and then the time: slot 0 is 20 and 21,
        // slot 3 is 26 and 27.
        folder.setOption(20 + 2 * slot, QStringLiteral("True"));
        folder.setOption(21 + 2 * slot, now);
    }
}

// The recipient is written out here, so a change of mailRecipient must be repeated in this text.
const QString dailyFailedRow =
    QStringLiteral("E-Mail Senden Fehlgeschlagen: wart@veridane.test, Veridane Messwerte");

} // namespace

// A mail that fails tells the journal why, without --debug: an operator learns that an alarm
// did not go out.
TEST(ServiceProcess, AFailedMailIsAWarningWithItsReason)
{
    ProgramFolderFixture folder;
    quint16 closedPort = 0;
    {
        // Listening lets the system pick a free port; leaving the block closes it again. A
        // connection to that port is then refused at once, which gives a quick and repeatable mail
        // failure.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    setDailyMailsDueNow(folder, closedPort, 1);
    ServiceProcess service(folder.path());
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    // The expected text stops after the colon, since the reason behind it comes from the network
    // layer and its wording is not fixed here.
    ASSERT_TRUE(service.waitForLine(
        QStringLiteral("warning, Sendmail: not sent to %1 (Veridane Messwerte): ")
            .arg(mailRecipient),
        30000))
        << service.output().toStdString();
    // The database row is polled for separately because it need not exist yet when the warning
    // line appears.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return folder.loggingTexts().contains(dailyFailedRow); }, 10000));
    ASSERT_TRUE(service.stop());
}

// A stop while the mail server accepts and never greets: each mail queued ends as its failure
// row, one warning line counts them, and the stop stays bounded.
TEST(ServiceProcess, MailsQueuedAtTheStopEndAsFailureRows)
{
    ProgramFolderFixture folder;
    QTcpServer silentMailServer; // accepts, never greets
    ASSERT_TRUE(silentMailServer.listen(QHostAddress::LocalHost));
    setDailyMailsDueNow(folder, silentMailServer.serverPort(), 4);
    ServiceProcess service(folder.path());
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    // The first connection shows that a mail is being sent and is stuck waiting for the greeting,
    // which is the state the stop has to interrupt. Stopping earlier might find no mail begun.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // qWaitFor runs the event loop, which may already have accepted the connection; the
            // call with 0 ms picks up one that is still waiting, without blocking.
            return silentMailServer.hasPendingConnections() ||
                   silentMailServer.waitForNewConnection(0);
        },
        30000))
        << service.output().toStdString();

    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(service.stop(30000)) << service.output().toStdString();
    // The stop call may take 30 s before it gives up, but the test demands less than 20 s, so
    // waiting out a long mail timeout for each of the four mails would fail.
    EXPECT_LT(stopping.elapsed(), 20000);
    EXPECT_EQ(service.exitCode(), 0);
    const QStringList rows = folder.loggingTexts();
    // Four slots give four identical rows, including one for the mail that was in progress when
    // the stop came.
    EXPECT_EQ(rows.count(dailyFailedRow), 4) << rows.join('\n').toStdString();
    EXPECT_EQ(service.output().count(
                  QLatin1String("warning, Sendmail: the service stopped with 4 mails not sent")),
              1)
        << service.output().toStdString();
}

// A fatal signal of the running service leaves one crash report in Exception/ and still ends
// it by that signal (the database client library has not taken the handler over).
TEST(ServiceProcess, AFatalSignalLeavesACrashReport)
{
    // Soft and hard limit both become 0. An ordinary process cannot raise its hard limit again, so
    // this holds for the rest of the test process and not just for this test.
    const rlimit noCore{0, 0}; // the children inherit it: no core files from the test
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    ProgramFolderFixture folder;
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    ServiceProcess service(folder.path());
    ASSERT_TRUE(service.start());
    // The signal is sent after the start has finished, when the database is already open. A
    // handler replaced by the client library would show up here as a missing report.
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    ::kill(pid_t(service.pid()), SIGABRT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isRunning(); }, 15000));
    // CrashExit means that the process died from a signal. A handler that wrote the report and
    // then called exit would give NormalExit and fail here.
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
    // The argument false leaves the database out, so this also shows that protecting a secret
    // works without one.
    ProgramFolderFixture folder(false);
    const QString program =
        QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("VeriDane_Service"));
    QProcess protect;
    protect.start(program,
                  {QStringLiteral("--home"), folder.path(), QStringLiteral("--protect-secret")});
    ASSERT_TRUE(protect.waitForStarted());
    // The trailing newline belongs to the input line and not to the secret: the revealed text
    // below must match without it. Closing the channel afterwards gives the program its end of
    // input.
    protect.write("Support-Geheim 4711\n");
    protect.closeWriteChannel();
    ASSERT_TRUE(protect.waitForFinished(15000));
    EXPECT_EQ(protect.exitCode(), 0) << protect.readAllStandardError().toStdString();
    const QString stored = QString::fromUtf8(protect.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(SecretBox::isProtected(stored)) << stored.toStdString();
    // Encryption and decryption meet through the key file in the folder passed as --home; with
    // another key the stored text could not be revealed.
    EXPECT_EQ(SecretBox::fromKeyFile(folder.settings().keyFile).reveal(stored),
              QStringLiteral("Support-Geheim 4711"));

    // With empty input the program must fail with code 1 and print nothing, so that a script
    // capturing its output does not store a value by mistake.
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
    // Gives the process half a second after the error in which it could still exit; checking at
    // once would miss a delayed end.
    QTest::qWait(500);
    EXPECT_TRUE(service.isRunning());
    ASSERT_TRUE(service.stop());
    EXPECT_EQ(service.exitCode(), 0);
}

// An archive copy beside the database: the file of the fixed name is the database.
TEST(ServiceProcess, BesideASecondDatabaseFileItOpensTheOneOfTheFixedName)
{
    ProgramFolderFixture folder;
    folder.addDevice(1, QStringLiteral("Riff"), 0, QString(), 0);
    // The second file is empty and holds no tables. The device count of 1 and the start row
    // checked below can therefore come only from the fixed-name database.
    QFile archive(folder.filePath(QStringLiteral("Veridane_Archiv_2025.fdb")));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.close();
    ServiceProcess service(folder.path());
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    EXPECT_TRUE(service.hasLine(QStringLiteral("VeridaneList: Before Setup Devices 1")));
    ASSERT_TRUE(service.stop());
    EXPECT_TRUE(folder.loggingTexts().contains(
        QStringLiteral("Vyk-Veridane-Visual Dienst wurde gestartet")));
}

// Several database files and none of the fixed name: no device work, one error line, and every
// client learns why as soon as it connects.
TEST(ServiceProcess, WithSeveralDatabaseFilesAndNoneOfTheFixedNameClientsLearnWhy)
{
    ProgramFolderFixture folder(false);
    // One name ends in .fdb and the other in .FDB. The error line must count 2, so the search for
    // database files has to ignore letter case.
    for (const QString &name : {QStringLiteral("Teich.fdb"), QStringLiteral("Riff.FDB")}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ServiceProcess service(folder.path());
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    const QString errorLine =
        QStringLiteral("error, tiStartup: 2 database files lie in %1 and none is named "
                       "Veridane.FDB")
            .arg(folder.path());
    ASSERT_TRUE(service.waitForLine(errorLine, 20000)) << service.output().toStdString();
    const auto port = quint16(folder.settings().messageLinkPort);
    // The clients connect only after this line, since the port is opened separately from the error
    // reported above.
    ASSERT_TRUE(service.waitForLine(QStringLiteral("Listening on port %1").arg(port)))
        << service.output().toStdString();

    const QString notice = QStringLiteral(
        "-1,ShowMessageError,Im Programmordner liegen 2 Datenbankdateien und keine heißt "
        "Veridane.FDB. Der Dienst arbeitet ohne Datenbank und überwacht keine Geräte.;");
    MsgTestClient first;
    ASSERT_TRUE(first.connectTo(port));
    ASSERT_TRUE(first.waitForTextCount(1, 10000));
    // Compares the whole list, so an extra message beside the notice, such as a device snapshot,
    // would fail too.
    EXPECT_EQ(first.texts(), QStringList{notice});
    MsgTestClient second;
    ASSERT_TRUE(second.connectTo(port));
    ASSERT_TRUE(second.waitForTextCount(1, 10000));
    EXPECT_EQ(second.texts(), QStringList{notice});
    // A reload asked for does no device work.
    second.sendText(QStringLiteral("-1,ClearProperty,;-1,CheckProperty,;"));
    // A fixed wait, because the expected result is that nothing happens: a reload that did work
    // would have time to send messages or repeat the error line.
    QTest::qWait(1000);
    EXPECT_EQ(first.texts(), QStringList{notice}); // once per client, not at every connect
    EXPECT_EQ(service.output().count(QLatin1String("database files lie in")), 1);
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
    // Occupies the service's port on all interfaces before it starts, which makes its first
    // attempt to listen fail.
    ASSERT_TRUE(squatter->listen(QHostAddress::Any, port));
    ServiceProcess service(folder.path());
    service.setDebugLines(false);
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(
        service.waitForLine(QStringLiteral("error, TCP-Msg-Error: , Listen on port %1").arg(port)))
        << service.output().toStdString();
    // Destroying the server frees the port, and the service must then take it by itself, without a
    // restart.
    squatter.reset();
    // Taken within the retry period; the client gets the device's snapshot.
    ASSERT_TRUE(
        service.waitForLine(QStringLiteral("warning, Listening on port %1 now").arg(port), 25000))
        << service.output().toStdString();
    MsgTestClient client;
    ASSERT_TRUE(client.connectTo(port));
    ASSERT_TRUE(client.waitForTextCount(1, 15000));
    EXPECT_TRUE(client.texts().value(0).startsWith(QLatin1String("0,Update,Online,")));
    // Further failed attempts must stay quiet. The success line does not add to this count, as
    // "Listening on port" does not contain "Listen on port".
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
    // The switch is accepted with a slash or a dash and in either letter case. The last case,
    // without it, is the counter-check: the same device row does connect, so the first two are not
    // offline for another reason.
    const Case cases[] = {{{"/offline"}, false}, {{"-OFFLINE"}, false}, {{}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ServiceProcess service(folder.path(), c.args);
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
        // For the offline cases the full second passes before false is returned; the connecting
        // case ends as soon as the link arrives.
        const bool connected = QTest::qWaitFor([&] { return device.hasPendingConnections(); },
                                               c.connects ? 5000 : 1000);
        EXPECT_EQ(connected, c.connects);
        // Empties the queue so that no connection of this run is still pending when the next case
        // checks for one.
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
    // The first instance must have begun its start before the second is launched, otherwise either
    // of them could be the one to win.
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
        // The address has to be set before the start because the child process receives its
        // environment then; without it the service would look for the machine's own system bus.
        service.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    }

    // The order of these members matters. The mock needs the bus address and the service needs the
    // folder path, so each is built after what it uses. Destruction runs in reverse, which ends
    // the service before its folder and bus disappear.
    testing_support::PrivateBus bus;
    testing_support::LogindMock logind{bus.address()};
    ProgramFolderFixture folder;
    ServiceProcess service{folder.path()};
};

} // namespace

TEST_F(ServiceUnderLogind, SuspendAndResume)
{
    // While awake the service holds one inhibitor, which makes logind delay a suspend until it is
    // released. The count therefore goes from 1 to 0 on suspend and back to 1 after waking, ready
    // for the next one.
    ASSERT_TRUE(logind.waitForInhibitorCount(1));
    ASSERT_TRUE(logind.emitPrepareForSleep(true));
    ASSERT_TRUE(service.waitForLine(QStringLiteral("Standby/Ruhezustand")));
    // The delay inhibitor goes once the row is written and the database closed.
    EXPECT_TRUE(logind.waitForInhibitorCount(0));
    ASSERT_TRUE(logind.emitPrepareForSleep(false));
    ASSERT_TRUE(service.waitForLine(QStringLiteral("AddLogging: PC: wakeup")));
    EXPECT_TRUE(logind.waitForInhibitorCount(1));
    ASSERT_TRUE(service.stop());
    // Comparing the complete list checks the order as well, and that the database was reopened
    // after waking, since the last two rows were written after it had been closed.
    EXPECT_EQ(folder.loggingTexts(),
              (QStringList{"Vyk-Veridane-Visual Dienst wurde gestartet", "PC: Suspend",
                           "PC: wakeup", "Vyk-Veridane-Visual Dienst wurde beendet"}));
}

TEST_F(ServiceUnderLogind, ShutdownAnnouncedWritesNoStopRow)
{
    ASSERT_TRUE(logind.emitPrepareForShutdown(true));
    // Lets the announcement reach the service before the stop signal. The two travel by different
    // routes, so without the pause the stop could be handled first and write its row.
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
    // Pointing at a dead address, rather than leaving the variable unset, keeps the service away
    // from a real system bus on the machine running the test.
    service.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.deadAddress());
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(service.waitForLine(started)) << service.output().toStdString();
    EXPECT_EQ(service.output().count(QLatin1String("Power events:")), 1);
    ASSERT_TRUE(service.stop());
}
