// The climate unit over HTTP and the ozone sensor over Modbus RTU (loopback TCP and a socat
// pseudo-terminal), played by sim_sensor_unit, against the service and the real database.

#include "sensor_unit_sim.h"
#include "serial_line_pair.h"

namespace {

using sensor_e2e::SensorUnits;
using sensor_e2e::SensorUnitSim;

// A Modbus RTU read as hex text: unit 01, function 03, start register 0000, 0006 registers, then
// the CRC bytes C5 C8, low byte first. That makes 8 bytes.
const QString request = QStringLiteral("request 010300000006C5C8");

TEST_F(SensorUnits, ClimateUnitReportsItsValuesAndGoesOfflineWithItsRowAndMail)
{
    SensorUnitSim unit({"--climate", "0"});
    ASSERT_TRUE(unit.isReady());
    // Set before the service starts, so the first answer already carries these three numbers.
    ASSERT_TRUE(unit.send(QStringLiteral("VALUES 21.5 45.0 19.0")));
    // The simulator was given port 0, so the real port comes from unit.port() and travels inside
    // the address text; the PORT column stays 0.
    folder.addDevice(1, QStringLiteral("Klima"), 0, QStringLiteral("127.0.0.1:%1").arg(unit.port()),
                     0, true, 1);
    addInputs(3);
    startServiceOnly();
    ASSERT_TRUE(waitFor("0,Update,CorvikOnline;", 15000)) << service->output().toStdString();
    EXPECT_TRUE(waitFor("0,Update,Value,1,21.500;"));
    EXPECT_TRUE(waitFor("0,Update,Value,2,45.000;"));
    EXPECT_TRUE(waitFor("0,Update,Value,3,19.000;"));
    EXPECT_TRUE(unit.count(QStringLiteral("get /fresh.xml")) >= 1);

    // Without val the other two lines still come.
    ASSERT_TRUE(unit.send(QStringLiteral("NOVAL ON")));
    // Sent after NOVAL ON, so that no answer pairs the new 22.5 with a val line.
    ASSERT_TRUE(unit.send(QStringLiteral("VALUES 22.5 46.0 20.0")));
    EXPECT_TRUE(waitFor("0,Update,Value,2,46.000;", 15000));
    EXPECT_TRUE(waitFor("0,Update,Value,3,20.000;"));
    // Checked last on purpose: inputs 2 and 3 of the same set have arrived by now, so a value for
    // input 1 would have had its chance too.
    EXPECT_FALSE(messages().contains("0,Update,Value,1,22.500;"));

    waitForTheMailWindowToEnd();
    ASSERT_TRUE(unit.send(QStringLiteral("ANSWER OFF")));
    ASSERT_TRUE(waitFor("0,Update,CorvikOffline;", 15000));
    EXPECT_TRUE(waitForRows({{0, 0, true}}));
    EXPECT_TRUE(service->waitForLine(mailLine(QStringLiteral("Alarm Vyk-Veridane-Visual"),
                                              QStringLiteral("Corvik Klima ist Offline"))));
}

TEST_F(SensorUnits, ClimateUnitWithAnotherSchemeIsNeverAsked)
{
    SensorUnitSim unit({"--climate", "0"});
    ASSERT_TRUE(unit.isReady());
    folder.addDevice(1, QStringLiteral("Klima"), 0, QStringLiteral("ftp://127.0.0.1"), 0, true, 1);
    addInputs(3);
    startServiceOnly();
    // Waiting for the timer's complaint first proves that an update was tried; without it the
    // check below could pass just because nothing had run yet.
    EXPECT_TRUE(service->waitForLine(QStringLiteral("CorvikUpdateTimer ID:0: no usable address")));
    EXPECT_FALSE(messages().contains("0,Update,CorvikOnline;"));
}

TEST_F(SensorUnits, OzoneSensorOverTcpIsPolledEveryFiveSecondsAndItsRepliesDecoded)
{
    SensorUnitSim unit({"--ozone-tcp", "0"});
    startWithOzoneSensorOverTcp(unit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitFor("0,Update,Value,2,24.000;"));
    // Every poll is the same 8 bytes, about 5 s apart.
    QElapsedTimer between;
    // The first wait ends at a fresh poll, so the clock starts on a poll and measures one whole
    // interval to the next. The bound of 4000 ms leaves a second of slack below the nominal 5 s.
    const qsizetype polls = unit.count(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.count(request) > polls; }, 10000));
    between.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.count(request) > polls + 1; }, 10000));
    EXPECT_GE(between.elapsed(), 4000);
    // Equal totals mean that no request with other bytes was sent.
    EXPECT_EQ(unit.lines().filter(QStringLiteral("request ")).size(), unit.count(request));

    // A reply split by TCP is still one reply.
    ASSERT_TRUE(unit.send(QStringLiteral("SPLIT 10")));
    // The reading changes after SPLIT 10, so 0.070 must come from a split reply; the raw number is
    // in thousandths, 70 giving 0.070.
    ASSERT_TRUE(unit.send(QStringLiteral("OZONE 70")));
    EXPECT_TRUE(waitFor("0,Update,Value,1,0.070;", 15000));
    ASSERT_TRUE(unit.send(QStringLiteral("SPLIT 0")));

    ASSERT_TRUE(unit.send(QStringLiteral("BADCRC ON")));
    EXPECT_TRUE(service->waitForLine(QStringLiteral("HandleReceivedText E1 (O3 ) crc")));
    ASSERT_TRUE(unit.send(QStringLiteral("BADCRC OFF")));
    ASSERT_TRUE(unit.send(QStringLiteral("STRAY")));
    // The last good reading was 0.070, so 0.080 shows that polling recovered from both the bad
    // checksum and the stray byte.
    ASSERT_TRUE(unit.send(QStringLiteral("OZONE 80")));
    EXPECT_TRUE(waitFor("0,Update,Value,1,0.080;", 20000));
}

TEST_F(SensorUnits, SerialOzoneSensorComesOnlineWithItsFirstValidReply)
{
    SerialLinePair line(folder.path());
    ASSERT_TRUE(line.isReady());
    // The device row below holds just the port number 3 and an empty address. The pattern turns
    // that number into a path in the test folder, and it must be saved before the service starts.
    folder.settings().serialPortPattern = folder.filePath(QStringLiteral("COM%n"));
    folder.saveSettings();
    SensorUnitSim unit({"--ozone-serial", line.deviceEnd()});
    ASSERT_TRUE(unit.isReady());
    folder.addDevice(1, QStringLiteral("Ozon"), 3, QString(), 0, true, 2);
    addInputs(2);
    startServiceOnly();
    ASSERT_TRUE(waitFor("0,Update,CorvikOnline;", 15000)) << service->output().toStdString();
    ASSERT_TRUE(waitFor("0,Update,Value,1,0.100;"))
        << messages().join(QLatin1Char(' ')).toStdString() << service->output().toStdString();
    EXPECT_TRUE(waitFor("0,Update,Value,2,24.000;"));
    // A stray byte in front: the last 17 characters are the reply.
    ASSERT_TRUE(unit.send(QStringLiteral("STRAY")));
    // A reply for six registers has 1 address, 1 function, 1 length, 12 data and 2 CRC bytes, 17
    // in total. With a byte in front, decoding from the start would be shifted by one; 1.500 shows
    // that it is not.
    ASSERT_TRUE(unit.send(QStringLiteral("OZONE 1500")));
    EXPECT_TRUE(waitFor("0,Update,Value,1,1.500;", 15000))
        << unit.lines().join(QLatin1Char('\n')).toStdString() << service->output().toStdString();
}

} // namespace
