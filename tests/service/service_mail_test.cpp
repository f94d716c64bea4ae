/*
 * Runs the whole service module against real peers on loopback: a mail server that works or one
 * that never greets, a plain TCP socket playing the controller, and a database reached through the
 * fixture's program folder. A mail is queued in the main thread, sent in the background and ends
 * as a logging row for success or failure, so the tests wait for that row before they look at the
 * rest. Kept debug lines show how far a mail got: "Sendmail: 1" at the handover, "Sendmail: 2"
 * after success. Settings, options and devices are set before the module starts.
 */
#include "pausable_tcp_proxy.h"
#include "platform/secrets/secret_box.h"
#include "program_folder_fixture.h"
#include "service/core/service_texts.h"
#include "service/veridane_srv.h"
#include "service_module_start.h"
#include "smtp_test_server.h"
#include "test_certificates.h"
#include "test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::ProgramFolderFixture;
using testing_support::ReceivedMail;
using testing_support::SmtpTestServer;
using testing_support::TestCertificateAuthority;

namespace {

// The expected rows below spell this address out, so a change here has to be made there as well.
const QString recipient = QStringLiteral("wart@veridane.test");
const QString account = QStringLiteral("dienst@veridane.test");
const QString password = QStringLiteral("Mail-Pass-4711");
const QString offlineText = QStringLiteral("Offline");

class ServiceMails : public ::testing::Test
{
protected:
    ServiceMails()
    {
        // The mail server's certificate comes from the test's own authority, so the service has to
        // be given that authority's file. Saving must come before a module is made from the
        // folder.
        folder.settings().mailCaFile = ca.caFile();
        folder.saveSettings();
    }

    // aiosmtpd with implicit TLS offering `mechanisms` for the account.
    std::unique_ptr<SmtpTestServer> startMailServer(const QStringList &mechanisms)
    {
        auto server = std::make_unique<SmtpTestServer>(
            SmtpTestServer::Options{SmtpTestServer::Tls::Implicit, certificate.certificate,
                                    certificate.key, mechanisms, account, password});
        // EXPECT_ and not ASSERT_, which cannot be used in a function that returns a value. After
        // a failed start the server is still returned and the test runs on.
        EXPECT_TRUE(server->start());
        return server;
    }

    // Program options rows 1 to 8 for a server on loopback.
    void setMailOptions(quint16 port, bool auth, const QString &storedPassword = password)
    {
        // Only the password row is protected, with the key file the settings name; the others are
        // plain text. A storedPassword other than the account's own is how a test gets its login
        // refused.
        const SecretBox box = SecretBox::fromKeyFile(folder.settings().keyFile);
        folder.setOption(1, QStringLiteral("True"));
        folder.setOption(2, recipient);
        folder.setOption(3, account);
        folder.setOption(4, QStringLiteral("localhost"));
        folder.setOption(5, QString::number(port));
        folder.setOption(6, account);
        folder.setOption(7, box.protect(storedPassword));
        folder.setOption(8, auth ? QStringLiteral("True") : QStringLiteral("False"));
    }

    std::unique_ptr<TVeriDane_Srv> makeModule() { return makeServiceModule(folder.path()); }

    // Start sequence without the five-second wait.
    void start(TVeriDane_Srv &module)
    {
        ASSERT_TRUE(startWithoutDelay(module));
        ASSERT_TRUE(module.Database().DatabaseOpen());
    }

    std::unique_ptr<TVeriDane_Srv> startModule()
    {
        auto module = makeModule();
        start(*module);
        return module;
    }

    bool waitForRow(const QString &row, int timeoutMs = 15000)
    {
        // The table is read anew at each poll, and contains on a QStringList compares whole rows,
        // so a row with more text after it does not count.
        return QTest::qWaitFor([&] { return folder.loggingTexts().contains(row); }, timeoutMs);
    }

    static bool waitForConnection(QTcpServer &server)
    {
        // The event loop may have accepted the connection already, and waitForNewConnection would
        // then wait for a further one; asking for pending connections first covers that. With a
        // time-out of 0 it polls without blocking.
        return QTest::qWaitFor(
            [&] { return server.hasPendingConnections() || server.waitForNewConnection(0); },
            10000);
    }

    // The kept lines the stop saved in its one file.
    QString savedKeptLines()
    {
        const QDir exception(folder.filePath(QStringLiteral("Exception")));
        const QStringList saved = exception.entryList({QStringLiteral("Veridane_Srv_*.log")});
        // Anything but one file is a failure. The early return also keeps first() from being
        // called on an empty list.
        if (saved.size() != 1) {
            ADD_FAILURE() << saved.size() << " saved files";
            return {};
        }
        QFile file(exception.filePath(saved.first()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    static int keptCount(TVeriDane_Srv &module, const QString &line)
    {
        // filter finds the text anywhere in a line, so "Sendmail:" counts the lines of every step
        // and "Sendmail: 1" those of the handover.
        return int(module.meMsg().lines().filter(line).size());
    }

    // Must stand before certificate, whose initializer has this authority issue it. The name
    // localhost in the certificate matches the server name in option row 4.
    TestCertificateAuthority ca;
    TestCertificateAuthority::Issued certificate =
        ca.issue(QStringLiteral("localhost"),
                 {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    ProgramFolderFixture folder;
};

const QString alarmRow = QStringLiteral("E-Mail: wart@veridane.test, Alarm Vyk-Veridane-Visual");
const QString failedRow =
    QStringLiteral("E-Mail Senden Fehlgeschlagen: wart@veridane.test, Alarm Vyk-Veridane-Visual");

} // namespace

TEST_F(ServiceMails, AlarmMailArrivesAndWritesItsLoggingRow)
{
    const auto server = startMailServer({QStringLiteral("PLAIN"), QStringLiteral("LOGIN")});
    // The port is known only once the server runs, so the order is server, options, module.
    setMailOptions(server->port(), true);
    auto module = startModule();
    module->Mails().Sendmail(recipient, ServiceTexts::alarmMailSubject(),
                             QStringLiteral("Riff: ALARM Temperatur über 30 °C"));
    ASSERT_TRUE(waitForRow(alarmRow));

    ASSERT_EQ(server->messages().size(), 1);
    const ReceivedMail m = server->messages().first();
    EXPECT_EQ(m.login(), account);
    EXPECT_EQ(m.recipients(), QStringList{recipient});
    EXPECT_EQ(m.header("From"), QStringLiteral("Vyk-Veridane-Visual <dienst@veridane.test>"));
    EXPECT_EQ(m.header("Subject"), QStringLiteral("Alarm Vyk-Veridane-Visual"));
    // The body arrives with a line break before and after it. Decoding it as UTF-8 also shows that
    // "ü" and "°" came through whole.
    EXPECT_EQ(QString::fromUtf8(m.partPayload(0)),
              QStringLiteral("\r\nRiff: ALARM Temperatur über 30 °C\r\n"));
    EXPECT_EQ(keptCount(*module, QStringLiteral("Sendmail: wart@veridane.test, Alarm "
                                                "Vyk-Veridane-Visual, Riff: ALARM")),
              1);
    EXPECT_EQ(keptCount(*module, QStringLiteral("Sendmail: 1")), 1);
    EXPECT_EQ(keptCount(*module, QStringLiteral("Sendmail: 2")), 1);
}

TEST_F(ServiceMails, WithoutAuthTheAccountIsNotUsed)
{
    const auto server = startMailServer({});
    // Account and password stay in the options; only row 8 says not to log in. The missing AUTH
    // command therefore shows that this row is obeyed.
    setMailOptions(server->port(), false);
    auto module = startModule();
    module->Mails().Sendmail(recipient, ServiceTexts::alarmMailSubject(), QStringLiteral("Test"));
    ASSERT_TRUE(waitForRow(alarmRow));
    EXPECT_FALSE(server->eventNames().contains(QStringLiteral("AUTH")));
}

TEST_F(ServiceMails, FailedMailWritesItsRowAndNeverThePassword)
{
    const auto server = startMailServer({QStringLiteral("PLAIN")});
    // The server knows the account by another password, so it refuses the login with reply 535,
    // which is looked for below.
    setMailOptions(server->port(), true, QStringLiteral("Falsch-0815"));
    auto module = startModule();
    module->Mails().Sendmail(recipient, ServiceTexts::alarmMailSubject(), QStringLiteral("Test"));
    ASSERT_TRUE(waitForRow(failedRow));
    EXPECT_FALSE(folder.loggingTexts().contains(alarmRow));
    EXPECT_TRUE(server->messages().isEmpty());
    // The second step is logged for mails that went out, so a refused one must not show it.
    EXPECT_EQ(keptCount(*module, QStringLiteral("Sendmail: 2")), 0);
    EXPECT_EQ(keptCount(*module, QStringLiteral("535")), 1); // the reason, in the debug log
    EXPECT_EQ(keptCount(*module, QStringLiteral("Falsch-0815")), 0);
}

TEST_F(ServiceMails, DailySlotsSendOnceInTheMinuteOfTheirTime)
{
    QTcpServer device; // a controller that never speaks: active, offline
    ASSERT_TRUE(testing_support::listenOnStorablePort(device));
    folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"),
                     device.serverPort());
    const auto server = startMailServer({QStringLiteral("PLAIN")});
    setMailOptions(server->port(), true);
    folder.setOption(1, QStringLiteral("False")); // daily mails do not depend on it
    // Slot n has its switch in row 18 + 2n and its time in row 19 + 2n. Slots 1, 2 and 4 switch on
    // rows 20, 22 and 26; the times are in rows 21, 23, 25 and 27.
    for (const int slot : {1, 2, 4})              // slot 3 has the time but is off
        folder.setOption(18 + 2 * slot, QStringLiteral("True"));
    folder.setOption(21, QStringLiteral("07:30:00"));
    // Without seconds on purpose: slot 2 has to come due in the same minute as slot 1.
    folder.setOption(23, QStringLiteral("07:30"));
    folder.setOption(25, QStringLiteral("07:30:00"));
    folder.setOption(27, QStringLiteral("08:00:00"));

    // The mailer's clock reads this variable by reference, so assigning to it moves the time. It
    // is declared before the module and so outlives it.
    QDateTime clock(QDate(2025, 3, 4), QTime(7, 29, 59));
    auto module = makeModule();
    // Set before the start, so that the mailer does not begin on the real time.
    module->Mails().Mailer().setClock([&] { return clock; });
    start(*module);

    struct Step
    {
        QDateTime at;
        int mails; // handed to the mail thread by this second's tick
        bool reload = false;
    };
    const QDate day(2025, 3, 4);
    // At 07:30:00 slots 1 and 2 are due, which makes 2 mails; a second later they count as sent.
    // The next day they are due again, even at 20 seconds past, and 08:00 brings slot 4 alone. The
    // sum is 2 + 2 + 2 + 1 = 7.
    const std::vector<Step> steps{
        {QDateTime(day, QTime(7, 29, 59)), 0},
        {QDateTime(day, QTime(7, 30, 0)), 2},
        {QDateTime(day, QTime(7, 30, 1)), 0},
        {QDateTime(day, QTime(7, 30, 40)), 2, true}, // a reload sends the minute's mails again
        {QDateTime(day, QTime(7, 31, 0)), 0},
        {QDateTime(day.addDays(1), QTime(7, 30, 20)), 2},
        {QDateTime(day.addDays(1), QTime(8, 0, 0)), 1},
    };
    int total = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.at.toString().toStdString());
        clock = step.at;
        if (step.reload) {
            ASSERT_TRUE(createPropertiesAndWait(*module));
        }
        // Kept lines pile up over the steps, so each step is judged by the difference. The count
        // is taken after a reload, just before the tick.
        const int before = keptCount(*module, QStringLiteral("Sendmail: 1"));
        // Called directly, so that the steps need not wait for real seconds. The handover is
        // logged before the call returns, which lets the next line count it.
        module->Mails().tiSecondTimer();
        EXPECT_EQ(keptCount(*module, QStringLiteral("Sendmail: 1")) - before, step.mails);
        total += step.mails;
    }
    ASSERT_TRUE(server->waitForMessages(total, 20000));
    const ReceivedMail first = server->messages().first();
    EXPECT_EQ(first.header("Subject"), QStringLiteral("Veridane Messwerte"));
    // The text carries the time of the test's clock, and the state is Offline because the
    // controller never sent a value.
    EXPECT_EQ(QString::fromUtf8(first.partPayload(0)),
              QStringLiteral("\r\nRiff: 04.03.2025 07:30:00: ist Offline\r\n\r\n\r\n"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return folder.loggingTexts()
                       .filter(QStringLiteral("E-Mail: wart@veridane.test, Veridane Messwerte"))
                       .size() == total;
        },
        10000));
}

TEST_F(ServiceMails, StateMailsWaitForTheEndOfTheSuppressionWindow)
{
    QTcpServer device;
    ASSERT_TRUE(testing_support::listenOnStorablePort(device));
    folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"),
                     device.serverPort());
    const auto server = startMailServer({QStringLiteral("PLAIN")});
    setMailOptions(server->port(), true);
    auto module = startModule();
    // The start opens the window. Were it closed already, the missing mail below would prove
    // nothing.
    ASSERT_TRUE(module->Mails().MailSuppressed());

    // The controller comes online inside the window: no mail.
    ASSERT_TRUE(device.waitForNewConnection(5000) ||
                QTest::qWaitFor([&] { return device.hasPendingConnections(); }, 5000));
    // The socket is a child of the server object. Declared after device, this pointer deletes it
    // first, so it is not deleted twice.
    std::unique_ptr<QTcpSocket> link(device.nextPendingConnection());
    // One line of measured values is enough to turn the device online.
    link->write("Temp 25.0 pH 7.10\r\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return module->VeridaneList()[0].State.toText() == ServiceTexts::online(); }, 5000));
    // Checked again after the change of state: only if the window is still open was the mail held
    // back by it.
    EXPECT_TRUE(module->Mails().MailSuppressed());
    EXPECT_EQ(keptCount(*module, QStringLiteral("Sendmail:")), 0);

    // It goes offline after the window closed: the state mail goes out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module->Mails().MailSuppressed(); }, 11000));
    // Closing the controller's end is what makes the service see the device go offline.
    link->close();
    ASSERT_TRUE(waitForRow(alarmRow));
    ASSERT_EQ(server->messages().size(), 1);
    EXPECT_EQ(QString::fromUtf8(server->messages().first().partPayload(0)),
              QStringLiteral("\r\nVeridane Riff ist Offline\r\n"));
}

TEST_F(ServiceMails, DeviceWorkGoesOnWhileTheMailServerStalls)
{
    QTcpServer silentMailServer; // accepts, never greets
    ASSERT_TRUE(silentMailServer.listen(QHostAddress::LocalHost));
    QTcpServer device;
    ASSERT_TRUE(testing_support::listenOnStorablePort(device));
    folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"),
                     device.serverPort());
    setMailOptions(silentMailServer.serverPort(), true);
    auto module = startModule();
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.hasPendingConnections(); }, 5000));
    std::unique_ptr<QTcpSocket> link(device.nextPendingConnection());

    QElapsedTimer elapsed;
    elapsed.start();
    module->Mails().Sendmail(recipient, ServiceTexts::alarmMailSubject(), QStringLiteral("Test"));
    // Sendmail may only queue the mail. Had it waited for the server's greeting, the call would
    // take far longer than 200 ms.
    EXPECT_LT(elapsed.elapsed(), 200);

    // While the mail hangs, the main thread keeps serving the device and its timers.
    qint64 longestGap = 0;
    qint64 lastTick = elapsed.elapsed();
    QTimer ticker;
    // A 20 ms timer in the main thread shows how long the event loop was held up. If a call
    // blocked for one second, the next tick would record a gap of about 1000 ms, above the 500
    // allowed below.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, elapsed.elapsed() - lastTick);
        lastTick = elapsed.elapsed();
    });
    ticker.start(20);
    link->write("Temp 25.0 pH 7.10\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return module->VeridaneList()[0].State.toText() == ServiceTexts::online(); }, 3000));
    // Keeps the event loop running for two more seconds, so that the gap is also measured well
    // into the stall.
    QTest::qWait(2000);
    EXPECT_LT(longestGap, 500);
    // The mail is neither sent nor given up yet, so the times above were taken while it was
    // hanging.
    EXPECT_EQ(module->Mails().Mailer().pendingMails(), 1);
    EXPECT_TRUE(silentMailServer.hasPendingConnections() ||
                silentMailServer.waitForNewConnection(0));

    // Shutting down does not wait for the server's time-out.
    elapsed.restart();
    // Destroyed here and not at the end of the scope, so that the time it takes can be measured.
    module.reset();
    EXPECT_LT(elapsed.elapsed(), MailWorker::shutdownGrace.count() + 3000);
}

// A stop while the mail server accepts and never greets: every mail queued ends as its failure
// row, written while the database still takes rows, and one warning line counts them.
TEST_F(ServiceMails, MailsQueuedAtTheStopEndAsFailureRowsWithOneWarning)
{
    QTcpServer silentMailServer; // accepts, never greets
    ASSERT_TRUE(silentMailServer.listen(QHostAddress::LocalHost));
    setMailOptions(silentMailServer.serverPort(), true);
    auto module = startModule();
    // The flag picks the kind of mail: false makes an alarm, true a warning. The four calls give
    // two of each, which is what the row counts below expect.
    module->Mails().SendEventMail(false, QStringLiteral("Riff: ALARM Temperatur"));
    module->Mails().SendEventMail(true, QStringLiteral("Riff: Warnung pH"));
    module->Mails().SendEventMail(false, QStringLiteral("Teich: ALARM Sauerstoff"));
    module->Mails().SendEventMail(true, QStringLiteral("Teich: Warnung Temperatur"));
    // Makes sure the stop meets a mail already under way, with the others queued behind it.
    ASSERT_TRUE(waitForConnection(silentMailServer));

    QElapsedTimer stopping;
    stopping.start();
    module->ServiceStop();
    // The mails' grace and the rows' grace, with room for a loaded machine.
    EXPECT_LT(stopping.elapsed(),
              MailWorker::shutdownGrace.count() + ServiceDatabase::stopGrace.count() + 5000);

    const QStringList rows = folder.loggingTexts();
    const QString warningRow = QStringLiteral(
        "E-Mail Senden Fehlgeschlagen: wart@veridane.test, Warnung Vyk-Veridane-Visual");
    // Rows are compared in full, so alarms and warnings are counted apart: 2 + 2 covers all four
    // mails.
    EXPECT_EQ(rows.count(failedRow), 2) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.count(warningRow), 2) << rows.join('\n').toStdString();
    // The service's own closing row has to be there too, which shows that the database took rows
    // up to the end of the stop.
    EXPECT_TRUE(rows.contains(QStringLiteral("Vyk-Veridane-Visual Dienst wurde beendet")));
    // The stop saves the kept lines: the warning is among them, once.
    const QString text = savedKeptLines();
    EXPECT_EQ(text.count(QStringLiteral("Sendmail: the service stopped with 4 mails not sent")), 1)
        << text.toStdString();
}

// The same stop with the database gone: no failure row can be written, and the journal says so
// instead of calling the mails logged.
TEST_F(ServiceMails, MailsQueuedAtAStopWithoutTheDatabaseAreSaidToBeUnlogged)
{
    // Takes the real database port before the settings are changed below. Built after that change,
    // the proxy would be given the wrong target.
    testing_support::PausableTcpProxy proxy(quint16(folder.settings().database.port));
    ASSERT_TRUE(proxy.start());
    folder.settings().database.server = QStringLiteral("127.0.0.1");
    folder.settings().database.port = proxy.port();
    // Has to come before the module is made, or the service would go to the database directly and
    // not notice the proxy going down.
    folder.saveSettings();
    QTcpServer silentMailServer; // accepts, never greets
    ASSERT_TRUE(silentMailServer.listen(QHostAddress::LocalHost));
    setMailOptions(silentMailServer.serverPort(), true);
    auto module = startModule();
    // Lets the rows of the start get through first, so that the cut falls on the mails' failure
    // rows.
    ASSERT_TRUE(waitForRowsWritten(*module));
    module->Mails().SendEventMail(false, QStringLiteral("Riff: ALARM Temperatur"));
    module->Mails().SendEventMail(true, QStringLiteral("Riff: Warnung pH"));
    ASSERT_TRUE(waitForConnection(silentMailServer));
    // Cut only after both mails are queued and one is connected, so the mails fail with no
    // database left to log them.
    proxy.down();

    module->ServiceStop();
    proxy.up();
    const QStringList rows = folder.loggingTexts();
    EXPECT_EQ(rows.count(failedRow), 0) << rows.join('\n').toStdString();
    // The kept lines saved at the stop hold the warning, once.
    const QString text = savedKeptLines();
    EXPECT_EQ(text.count(QStringLiteral("Sendmail: the service stopped with 2 mails not sent; "
                                        "none could be logged as failed")),
              1)
        << text.toStdString();
    // The warning has two endings, one for logged and one for unlogged mails. With no row written,
    // the first must not appear.
    EXPECT_FALSE(text.contains(QStringLiteral("each is logged as failed")));
}
