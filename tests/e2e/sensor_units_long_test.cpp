// A climate unit that cannot be reached is asked again about every 55 s.

#include "sensor_unit_sim.h"

namespace {

using sensor_e2e::SensorUnits;
using sensor_e2e::SensorUnitSim;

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

} // namespace
