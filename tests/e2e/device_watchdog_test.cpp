// The receive watchdog of a device link with its real two minutes.

#include "device_service_fixture.h"

using device_e2e::DeviceService;
using device_e2e::SensorRow;

// The watchdog's own 120 seconds: labelled long, still run in CI.
TEST_F(DeviceService, WatchdogDropsASilentConnectionAfterTwoMinutes)
{
    startSim({"--tcp", "0"});
    addController();
    startService();
    ASSERT_TRUE(waitFor("0,Update,Memory,25;"));
    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    QElapsedTimer silent;
    silent.start();
    ASSERT_TRUE(service->waitForLine(QStringLiteral("tiCheckReceivingDataTimer: ID:0"), 130000));
    EXPECT_GE(silent.elapsed(), 119000);
    EXPECT_TRUE(waitForRows({{0, 0, true}}));
    // The clients and the mail hear of it as of a dropped link, once: the close that follows
    // finds the device offline already.
    ASSERT_TRUE(waitFor("0,Update,IPPortDisconnect;", 5000));
    EXPECT_TRUE(service->waitForLine(mailLine(QStringLiteral("Alarm Vyk-Veridane-Visual"),
                                              QStringLiteral("Veridane Riff ist Offline"))));
    ASSERT_TRUE(service->waitForLine(QStringLiteral("ReconnectTimer ID:0")));
    ASSERT_TRUE(waitFor("0,Update,IPPortConnect;", 10000));
    EXPECT_EQ(count("0,Update,IPPortDisconnect;"), 1);
    EXPECT_EQ(service->output().count(QStringLiteral("ist Offline")), 1);
}
