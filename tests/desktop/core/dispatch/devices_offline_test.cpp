/*
 * Fills a list with two online devices, marks them all offline and compares the result with a copy
 * in which just the state, the time stamp and the input values were changed.
 */
#include "desktop/core/dispatch/devices_offline.h"

#include <gtest/gtest.h>

using namespace desktop;

TEST(DevicesOffline, OnlyStateValuesAndTimeStampChange)
{
    TVeridanesList<RVeridane> devices;
    for (int position = 0; position < 2; ++position) {
        RVeridane device;
        device.State = QStringLiteral("Online");
        device.TimeStamp = QDateTime(QDate(2024, 2, 1), QTime(10, 0));
        device.AlarmWarnung = QStringLiteral("Warnung");
        device.Memory = 40;
        device.Action = QStringLiteral("Empfangen");
        device.VeridaneVersion = QStringLiteral("V28");
        for (RInputs &input : device.Inputs) {
            input.Value = 1.5;
            input.Alarm = 1;
            input.Warnung = 1;
            input.Status = QStringLiteral("-");
        }
        devices.Add(device);
    }
    // Copied before the call, since the devices in the list are changed in place.
    const RVeridane before = devices.GetVeridane(1);
    devices.SetModified(false);

    MarkAllDevicesOffline(devices);

    // Comparing whole devices also catches a change to alarm levels, statuses, memory or version,
    // which have to survive.
    RVeridane expected = before;
    expected.State = QStringLiteral("Offline");
    expected.TimeStamp = Variant();
    for (RInputs &input : expected.Inputs) {
        input.Value = Variant();
    }
    EXPECT_EQ(devices.GetVeridane(0), expected);
    EXPECT_EQ(devices.GetVeridane(1), expected);
    EXPECT_TRUE(devices.Modified());
}
