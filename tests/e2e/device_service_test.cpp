// VeriDane_Service with a simulated controller over TCP and over a pseudo-terminal: states,
// queries, values, alarms with their rows and mails, configuration mode, lost links.

#include "device_service_fixture.h"
#include "smtp_test_server.h"
#include "test_certificates.h"
#include "serial_line_pair.h"

using device_e2e::DeviceService;
using device_e2e::recipient;
using device_e2e::SensorRow;

// Drives the service through a simulated controller and compares what comes out in three places:
// messages at the client, rows in LOGGING_SENSOR and lines in the service's output. A test starts
// the simulator, enters it as a device, starts the service and then changes the simulator's
// readings, status or link. The order matters: addController takes the TCP port from the running
// simulator, and settings and limits are written before the service starts. The client keeps all
// messages received, so a repeated state is recognised by its count going from 1 to 2, not by its
// mere presence.
TEST_F(DeviceService, TcpControllerReportsStateFirmwareMemoryAndValuesOncePerChange)
{
    startSim({"--tcp", "0"}, {"--pause", "200"});
    addController();
    startService();
    expectOnlineWithQueriesAnswered(QStringLiteral("IPPort"));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 21.5")));
    ASSERT_TRUE(waitFor("0,Update,Value,1,21.500;"));
    QTest::qWait(1500); // three more display blocks
    // The display blocks go on repeating the same reading, so a count of 1 after the wait shows
    // that only a change is reported.
    EXPECT_EQ(count("0,Update,Value,1,20.000;"), 1);
    EXPECT_EQ(count("0,Update,Value,1,21.500;"), 1);
    EXPECT_EQ(count("0,Update,State,Online;"), 1);
    ASSERT_TRUE(waitFor(QRegularExpression(QStringLiteral("^0,Update,DateTime,\\d\\d\\.\\d\\d\\."
                                                          "\\d{4},\\d\\d:\\d\\d:00;$"))));
    // Reads the simulator's list of commands taken, which is filled by now because the firmware
    // and memory answers have arrived.
    expectPausesOfAtLeast(200);
    EXPECT_TRUE(service->hasLine(QStringLiteral("ID:0, ipwIPPortConnected 0")));
}

TEST_F(DeviceService, HighAlarmComesHoldsAndGoesWithItsRowsAndMails)
{
    testing_support::TestCertificateAuthority authority;
    // The certificate names localhost, the same host that option 4 gives the service, and
    // mailCaFile below names the authority that issued it.
    const auto certificate =
        authority.issue(QStringLiteral("localhost"), {QStringLiteral("DNS:localhost")});
    testing_support::SmtpTestServer smtp({testing_support::SmtpTestServer::Tls::Implicit,
                                          certificate.certificate,
                                          certificate.key,
                                          {},
                                          {},
                                          {}});
    // The server has to be running before its port is written into option 5.
    ASSERT_TRUE(smtp.start());
    folder.setOption(3, QStringLiteral("dienst@example.org"));
    folder.setOption(4, QStringLiteral("localhost"));
    folder.setOption(5, QString::number(smtp.port()));
    folder.settings().mailCaFile = authority.caFile();
    folder.saveSettings();
    startSim({"--tcp", "0"});
    addController();
    // The alarm comes above 30 and goes only below 30 - 0.5 = 29.5. So 30.1 raises it, 29.7 is
    // under the limit but still holds it, and 29.4 ends it. setLimits updates the row of input 1,
    // so the device has to be entered first.
    setLimits(30, 0.5);
    startService();
    ASSERT_TRUE(waitFor("0,Update,Value,1,20.000;"));
    ASSERT_TRUE(waitFor("0,Update,AlarmWarnung,OK;"));

    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 30.1")));
    ASSERT_TRUE(waitFor("0,Update,Alarm,1,1;"));
    ASSERT_TRUE(waitFor("0,Update,AlarmWarnung,Alarm;"));
    EXPECT_TRUE(waitForRows({{1, 1, true}}));

    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 29.7")));
    ASSERT_TRUE(waitFor("0,Update,Value,1,29.700;"));
    // Longer than one print interval of 500 ms, so 29.7 has been printed at least once more before
    // the alarm is checked to be still open.
    QTest::qWait(700);
    EXPECT_EQ(count("0,Update,Alarm,1,0;"), 1); // only the first line's report
    EXPECT_EQ(sensorRows(), (QList<SensorRow>{{1, 1, true}}));

    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 29.4")));
    // The first of the two was sent at the start, when the value was normal; the second is the end
    // of this alarm.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,Alarm,1,0;") == 2; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,AlarmWarnung,OK;") == 2; }, 5000));
    // The end closes the row opened by the alarm; no second row is added.
    EXPECT_TRUE(waitForRows({{1, 1, false}}));

    // The alarm mail and the normalised mail, through the SMTP server.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Other mails may arrive too, so only those whose body names the input are counted:
            // one for the alarm, one for its end.
            int alarms = 0;
            for (const auto &mail : smtp.messages())
                alarms += QString::fromUtf8(mail.partPayload(0)).contains("Temperatur") ? 1 : 0;
            return alarms == 2;
        },
        20000))
        << service->output().toStdString();
    QStringList bodies;
    for (const auto &mail : smtp.messages()) {
        // Subject and recipient are checked on every mail, also on those that are not about the
        // input.
        EXPECT_EQ(mail.header(QStringLiteral("Subject")),
                  QStringLiteral("Alarm Vyk-Veridane-Visual"));
        EXPECT_EQ(mail.recipients(), QStringList{recipient});
        const QString body = QString::fromUtf8(mail.partPayload(0));
        if (body.contains(QStringLiteral("Temperatur")))
            bodies << body;
    }
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies[0].contains(QStringLiteral("Riff: ALARM Vyk-Veridane-Visual: Datum/Zeit: ")))
        << bodies[0].toStdString();
    // Mails give values with two decimals, 30.10, while the client's messages carry three, as in
    // 29.700.
    EXPECT_TRUE(bodies[0].contains(QStringLiteral(
        "Aktueller Wert von Temperatur 30.10 \u00b0C. Der Wert ist über die Marke von 30.00 "
        "gestiegen!")))
        << bodies[0].toStdString();
    EXPECT_TRUE(bodies[1].contains(QStringLiteral("Riff: Vyk-Veridane-Visual: Datum/Zeit: ")));
    EXPECT_TRUE(bodies[1].contains(QStringLiteral(
        "Aktueller Wert von Temperatur 29.40 \u00b0C. Der Wert hat sich wieder normalisiert!")))
        << bodies[1].toStdString();
}

TEST_F(DeviceService, StatusCharactersComeAndGoWithTheirRows)
{
    startSim({"--tcp", "0"});
    addController();
    startService();
    ASSERT_TRUE(waitFor("0,Update,InputStatus,1,_;"));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS +")));
    ASSERT_TRUE(waitFor("0,Update,InputStatus,1,+;"));
    EXPECT_TRUE(waitForRows({{1, 6, true}}));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS -")));
    ASSERT_TRUE(waitFor("0,Update,InputStatus,1,-;"));
    // A new character does not close the row of the one before: type 6 from the plus stays open
    // beside type 7 from the minus.
    EXPECT_TRUE(waitForRows({{1, 6, true}, {1, 7, true}}));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS *")));
    ASSERT_TRUE(waitFor("0,Update,InputStatus,1,*;"));
    ASSERT_TRUE(waitFor("0,Update,Alarm_HW,1,1;"));
    ASSERT_TRUE(waitFor("0,Update,AlarmWarnung,Alarm;"));
    // Type 5 stands last because sensorRows sorts by KOMMT before TYP, so the rows appear in the
    // order in which they came.
    EXPECT_TRUE(waitForRows({{1, 6, true}, {1, 7, true}, {1, 5, true}}));
    // No mail server is set up in this test, so the service's own line is what shows the mail.
    EXPECT_TRUE(service->waitForLine(
        QStringLiteral("Sendmail: %1, Alarm Vyk-Veridane-Visual, Riff: ALARM Veridane-Hardware: ")
            .arg(recipient)));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS BLANK")));
    // A blank status is reported as an underscore, once at the start and now again; it closes all
    // three rows together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,InputStatus,1,_;") == 2; }, 10000));
    ASSERT_TRUE(waitFor("0,Update,Alarm_HW,1,0;"));
    EXPECT_TRUE(waitForRows({{1, 6, false}, {1, 7, false}, {1, 5, false}}));
    EXPECT_TRUE(service->waitForLine(QStringLiteral("Der Wert hat sich wieder normalisiert!")));
}

TEST_F(DeviceService, TenNoControlLinesGiveConfigurationMode)
{
    startSim({"--tcp", "0"});
    addController();
    startService();
    ASSERT_TRUE(waitFor("0,Update,Value,1,20.000;"));
    // State mails are held back at first, so a change made too early would not give the mail line
    // expected below.
    waitForTheMailWindowToEnd();
    // Printing five times as often as the 500 ms of startSim brings the ten lines together sooner.
    ASSERT_TRUE(sim->set(QStringLiteral("INTERVAL 100")));
    ASSERT_TRUE(sim->set(QStringLiteral("MODE NOCONTROL")));
    ASSERT_TRUE(waitFor("0,Update,State,Konfiguration;"));
    // The text speaks of 10 minutes although the state was reached within the ten seconds that
    // waitFor allows.
    EXPECT_TRUE(service->waitForLine(mailLine(
        QStringLiteral("Alarm Vyk-Veridane-Visual"),
        QStringLiteral("Veridane Riff ist schon länger wie 10 Minuten im Konfigurationsmodus"))));
    ASSERT_TRUE(sim->set(QStringLiteral("MODE NORMAL")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,State,Online;") == 2; }, 5000));
    // The mode was reported once, not again for further lines of the same kind.
    EXPECT_EQ(count("0,Update,State,Konfiguration;"), 1);
}

TEST_F(DeviceService, ClosedConnectionGoesOfflineWithRowAndMailThenReconnects)
{
    startSim({"--tcp", "0"});
    addController();
    startService();
    ASSERT_TRUE(waitFor("0,Update,Memory,25;"));
    waitForTheMailWindowToEnd();
    ASSERT_TRUE(sim->set(QStringLiteral("OFF")));
    ASSERT_TRUE(waitFor("0,Update,IPPortDisconnect;"));
    // Input 0 with type 0 is the row for the device itself being offline, not for one of its
    // inputs.
    EXPECT_TRUE(waitForRows({{0, 0, true}}));
    EXPECT_TRUE(service->waitForLine(mailLine(QStringLiteral("Alarm Vyk-Veridane-Visual"),
                                              QStringLiteral("Veridane Riff ist Offline"))));
    // The reconnect step finds the device again within its 30 seconds.
    ASSERT_TRUE(sim->set(QStringLiteral("ON")));
    // Leaves ten seconds beyond the 30 of the reconnect step.
    ASSERT_TRUE(waitFor("0,Update,IPPortConnect;", 40000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("0,Update,State,Online;") == 2; }, 10000));
    // Coming back closes the offline row instead of adding another.
    EXPECT_TRUE(waitForRows({{0, 0, false}}));
    EXPECT_TRUE(service->waitForLine(mailLine(QStringLiteral("Alarm Vyk-Veridane-Visual"),
                                              QStringLiteral("Veridane Riff ist Online"))));
}

TEST_F(DeviceService, ClearMemoryFromAClientPausesBetweenTheLetters)
{
    startSim({"--tcp", "0"}, {"--pause", "200"});
    addController();
    startService();
    ASSERT_TRUE(waitFor("0,Update,Memory,25;"));
    // The leading 0 is the device's position in the messages; in the database the same device has
    // the number 1.
    client.sendText(QStringLiteral("0,ClearMemory;"));
    ASSERT_TRUE(waitFor("0,Update,Memory,0;"));
    const QStringList commands = sim->command(QStringLiteral("COMMANDS")).mid(1);
    ASSERT_GE(commands.size(), 2);
    // The L is last but one, because another command has followed it by the time the memory count
    // of 0 is in.
    EXPECT_EQ(commands.at(commands.size() - 2).section(' ', 1, 1), QStringLiteral("L"));
    expectPausesOfAtLeast(200);
}

TEST_F(DeviceService, SerialControllerOverAPseudoTerminal)
{
    SerialLinePair line(folder.path());
    ASSERT_TRUE(line.isReady());
    // The pattern turns a port number into a path: with addController(3) below, the service opens
    // COM3 in the program folder.
    folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
    folder.saveSettings();
    startSim({"--serial", line.deviceEnd()}, {"--pause", "500"});
    // With a COM port given, addController leaves the address empty and the TCP port 0, so only
    // the serial line leads to the device.
    addController(3);
    startService();
    expectOnlineWithQueriesAnswered(QStringLiteral("ComPort"));
    expectPausesOfAtLeast(500);
    waitForTheMailWindowToEnd();
    line.pull();
    // A pulled serial line is reported with the same message as a closed TCP connection, despite
    // the IPPort in its name.
    ASSERT_TRUE(waitFor("0,Update,IPPortDisconnect;"));
    EXPECT_TRUE(waitForRows({{0, 0, true}}));
    EXPECT_TRUE(service->waitForLine(mailLine(QStringLiteral("Alarm Vyk-Veridane-Visual"),
                                              QStringLiteral("Veridane Riff ist Offline"))));
}
