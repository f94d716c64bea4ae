// What takes the sensor units' own long times: a climate unit that cannot be reached is asked
// again about every 55 s, and a silent ozone sensor meets the two-minute receive watchdog.

#include "platform/secrets/secret_box.h"
#include "sensor_unit_sim.h"
#include "smtp_test_server.h"
#include "test_certificates.h"

namespace {

using sensor_e2e::SensorUnits;
using sensor_e2e::SensorUnitSim;
using testing_support::SmtpTestServer;
using testing_support::TestCertificateAuthority;

const QString request = QStringLiteral("request 010300000006C5C8");

TEST_F(SensorUnits, UnreachableClimateUnitIsRetriedAboutEvery55Seconds)
{
    SensorUnitSim unit({"--climate", "0"});
    ASSERT_TRUE(unit.isReady());
    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER OFF")));
    folder.addDevice(1, QStringLiteral("Klima"), 0, QStringLiteral("127.0.0.1:%1").arg(unit.port()),
                     0, true, 1);
    addInputs(3);
    startServiceOnly();
    const QString get = QStringLiteral("get /fresh.xml");
    // Offline from the start: polled at the first tick, then every 11th. The network layer
    // may send a GET whose connection was cut once more at once: one poll is one burst.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.count(get) >= 1; }, 15000));
    QElapsedTimer between;
    between.start();
    QTest::qWait(2000);
    const qsizetype firstPoll = unit.count(get);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.count(get) > firstPoll; }, 75000));
    EXPECT_GE(between.elapsed(), 50000);
    EXPECT_LE(between.elapsed(), 62000);
    EXPECT_FALSE(messages().contains("0,Update,CorvikOnline;"));
    // Answering again: online at the next try.
    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER ON")));
    EXPECT_TRUE(waitFor("0,Update,CorvikOnline;", 70000));
}

TEST_F(SensorUnits, ClimateUnitGoingOfflineAndOnlineWritesItsRowsAndMailsBoth)
{
    // A mail server on loopback with implicit TLS, and the service's mail options for it.
    TestCertificateAuthority ca;
    const TestCertificateAuthority::Issued certificate =
        ca.issue(QStringLiteral("localhost"),
                 {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    const QString account = QStringLiteral("dienst@veridane.test");
    const QString password = QStringLiteral("Mail-Pass-4711");
    SmtpTestServer mail({SmtpTestServer::Tls::Implicit,
                         certificate.certificate,
                         certificate.key,
                         {QStringLiteral("PLAIN")},
                         account,
                         password});
    ASSERT_TRUE(mail.start());
    folder.settings().mailCaFile = ca.caFile();
    folder.saveSettings();
    folder.setOption(3, account);
    folder.setOption(4, QStringLiteral("localhost"));
    folder.setOption(5, QString::number(mail.port()));
    folder.setOption(6, account);
    folder.setOption(7, SecretBox::fromKeyFile(folder.settings().keyFile).protect(password));
    folder.setOption(8, QStringLiteral("True"));

    SensorUnitSim unit({"--climate", "0"});
    ASSERT_TRUE(unit.isReady());
    folder.addDevice(1, QStringLiteral("Klima"), 0, QStringLiteral("127.0.0.1:%1").arg(unit.port()),
                     0, true, 1);
    addInputs(3);
    startServiceOnly();
    // Online inside the mail window after the start: no mail for it.
    ASSERT_TRUE(waitFor("0,Update,CorvikOnline;", 15000)) << service->output().toStdString();
    waitForTheMailWindowToEnd();
    EXPECT_TRUE(mail.messages().isEmpty());

    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER OFF")));
    ASSERT_TRUE(waitFor("0,Update,CorvikOffline;", 15000));
    EXPECT_TRUE(waitForRows({{0, 0, true}}));
    ASSERT_TRUE(mail.waitForMessages(1, 20000));

    // Asked again at the 11th tick: online, the row closed, the second mail.
    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER ON")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,CorvikOnline;") == 2; }, 75000));
    EXPECT_TRUE(waitForRows({{0, 0, false}}));
    ASSERT_TRUE(mail.waitForMessages(2, 20000));
    const QList<testing_support::ReceivedMail> mails = mail.messages();
    for (const auto &m : mails) {
        EXPECT_EQ(m.recipients(), QStringList{device_e2e::recipient});
        EXPECT_EQ(m.header("Subject"), QStringLiteral("Alarm Vyk-Veridane-Visual"));
    }
    EXPECT_EQ(QString::fromUtf8(mails[0].partPayload(0)),
              QStringLiteral("\r\nCorvik Klima ist Offline\r\n"));
    EXPECT_EQ(QString::fromUtf8(mails[1].partPayload(0)),
              QStringLiteral("\r\nCorvik Klima ist Online\r\n"));
}

// The watchdog's own 120 seconds.
TEST_F(SensorUnits, SilentOzoneSensorIsTakenOfflineByTheWatchdogAndConnectedAgain)
{
    SensorUnitSim unit({"--ozone-tcp", "0"});
    startWithOzoneSensorOverTcp(unit);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER OFF")));
    QElapsedTimer silent;
    silent.start();
    const QString onlineMail = mailLine(QStringLiteral("Alarm Vyk-Veridane-Visual"),
                                        QStringLiteral("Corvik Ozon ist Online"));
    const qsizetype onlineBefore = count("0,Update,CorvikOnline;");
    const qsizetype onlineMailsBefore = service->output().count(onlineMail);
    ASSERT_TRUE(service->waitForLine(QStringLiteral("tiCheckReceivingDataTimer: ID:0"), 140000));
    EXPECT_GE(silent.elapsed(), 110000); // the last reply came up to 5 s before the silence
    EXPECT_TRUE(waitForRows({{0, 0, true}}));

    // Connected again, it stays offline while it does not answer: one offline mail, no online.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service->output().count(QLatin1String("ipwIPPortConnected 0")) >= 2; },
        45000));
    const qsizetype polls = unit.count(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.count(request) >= polls + 2; }, 15000));
    EXPECT_EQ(count("0,Update,CorvikOnline;"), onlineBefore);
    EXPECT_EQ(service->output().count(onlineMail), onlineMailsBefore);
    EXPECT_EQ(service->output().count(mailLine(QStringLiteral("Alarm Vyk-Veridane-Visual"),
                                               QStringLiteral("Veridane Ozon ist Offline"))),
              1);
    EXPECT_EQ(count("0,Update,IPPortDisconnect;"), 1);
    EXPECT_TRUE(waitForRows({{0, 0, true}})); // the outage's row stays open

    // Answering: online, the row closed, values again.
    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER ON")));
    ASSERT_TRUE(unit.send(QStringLiteral("OZONE 90")));
    EXPECT_TRUE(waitFor("0,Update,Value,1,0.090;", 30000));
    EXPECT_TRUE(waitForRows({{0, 0, false}}));
    // The sensor never got anything but its Modbus request: no controller query after the
    // watchdog emptied the firmware text.
    EXPECT_EQ(unit.lines().filter(QStringLiteral("request ")).size(), unit.count(request));
}

// A converter that takes the connection and never answers: asked while connected, never
// online, no mail and no row; the watchdog connects it again after its time.
TEST_F(SensorUnits, OzoneSensorThatNeverAnswersIsNeverOnline)
{
    SensorUnitSim unit({"--ozone-tcp", "0"});
    ASSERT_TRUE(unit.isReady());
    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER OFF")));
    folder.addDevice(1, QStringLiteral("Ozon"), 0, QStringLiteral("127.0.0.1"), unit.port(), true,
                     2);
    addInputs(2);
    startServiceOnly();
    ASSERT_TRUE(service->waitForLine(QStringLiteral("ipwIPPortConnected 0"), 15000));
    QElapsedTimer connected;
    connected.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.count(request) >= 2; }, 15000));

    ASSERT_TRUE(service->waitForLine(QStringLiteral("tiCheckReceivingDataTimer: ID:0"), 140000))
        << service->output().toStdString();
    EXPECT_GE(connected.elapsed(), 115000);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service->output().count(QLatin1String("ipwIPPortConnected 0")) >= 2; },
        45000));
    EXPECT_FALSE(messages().contains("0,Update,CorvikOnline;"));
    EXPECT_FALSE(service->output().contains(QLatin1String("Veridane Ozon ist")));
    EXPECT_TRUE(sensorRows().isEmpty());
}

} // namespace
