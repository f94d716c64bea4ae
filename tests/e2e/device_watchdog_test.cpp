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
    // Closed and connected again; no client message and no mail of its own.
    ASSERT_TRUE(service->waitForLine(QStringLiteral("ReconnectTimer ID:0")));
    ASSERT_TRUE(waitFor("0,Update,IPPortConnect;", 10000));
    EXPECT_EQ(count("0,Update,IPPortDisconnect;"), 0);
    EXPECT_FALSE(service->hasLine(QStringLiteral("ist Offline")));
}
