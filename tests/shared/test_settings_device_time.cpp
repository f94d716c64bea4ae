/*
 * Checks how the controller's clock, a day number and seconds held as floats, becomes a date and
 * time, and how seconds turn into fractions of a day and back. Input that cannot give a date
 * yields an empty optional, whereas the fraction of a non-finite number of seconds is 0.
 */
#include "case_name.h"
#include "shared/settings_device_time.h"

#include <gtest/gtest.h>
#include <limits>

using namespace SettingsVeridaneV26_V27I;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

struct DeviceClockCase
{
    float datum;
    float uhrzeit;
    const char *expected; // dd.MM.yyyy hh:mm:ss, or nullptr for no date
};

class DeviceDateTimeTest : public testing::TestWithParam<DeviceClockCase>
{};

TEST_P(DeviceDateTimeTest, DateOfModifiedJulianDayPlusSeconds)
{
    const DeviceClockCase c = GetParam();
    const auto clock = DeviceDateTime(c.datum, c.uhrzeit);
    if (c.expected == nullptr) {
        EXPECT_FALSE(clock.has_value());
        return;
    }
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(clock->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
              QString::fromLatin1(c.expected));
}

// Seconds may reach past the day: 86400 carries into the next date. A fraction of the day number
// counts too, so 60000.5 is noon. 7322 = 2 * 3600 + 2 * 60 + 2 gives 02:02:02 on a night when
// clocks in much of Europe skip that hour, so the result must not be shifted by local summer time.
INSTANTIATE_TEST_SUITE_P(
    Clocks, DeviceDateTimeTest,
    testing::Values(DeviceClockCase{60000, 43200, "25.02.2023 12:00:00"},
                    DeviceClockCase{0, 0, "17.11.1858 00:00:00"},
                    DeviceClockCase{60000, 0, "25.02.2023 00:00:00"},
                    DeviceClockCase{60000, 86399, "25.02.2023 23:59:59"},
                    DeviceClockCase{60000, 86400, "26.02.2023 00:00:00"},
                    DeviceClockCase{60000.5f, 0, "25.02.2023 12:00:00"},
                    DeviceClockCase{60400, 7322, "31.03.2024 02:02:02"},
                    DeviceClockCase{NaN, 0, nullptr}, DeviceClockCase{60000, NaN, nullptr},
                    DeviceClockCase{Infinity, 0, nullptr}, DeviceClockCase{-Infinity, 0, nullptr},
                    DeviceClockCase{1e30f, 0, nullptr}, DeviceClockCase{0, -1e38f, nullptr}),
    [](const auto &info) {
        // Day 60000 occurs in several rows, so the seconds are needed to keep the test names
        // unique.
        return "Day_" + caseName(QString::number(info.param.datum)) + "_Second_" +
               caseName(QString::number(info.param.uhrzeit));
    });

TEST(ModifiedJulianDay, CountsFrom17November1858)
{
    EXPECT_EQ(DateOfModifiedJulianDay(0), QDate(1858, 11, 17));
    EXPECT_EQ(DateOfModifiedJulianDay(60000), QDate(2023, 2, 25));
    EXPECT_EQ(ModifiedJulianDay(QDate(2023, 2, 25)), 60000);
    // Days before the starting date count as negative numbers.
    EXPECT_EQ(ModifiedJulianDay(QDate(1858, 11, 16)), -1);
}

TEST(SecondsOfDay, AsFractionOfADay)
{
    EXPECT_DOUBLE_EQ(SecondsToDayFraction(43200), 0.5);
    EXPECT_DOUBLE_EQ(SecondsToDayFraction(0), 0.0);
    EXPECT_DOUBLE_EQ(SecondsToDayFraction(90), 90.0 / 86400);
    EXPECT_EQ(SecondsToDayFraction(NaN), 0.0);
    EXPECT_EQ(SecondsToDayFraction(Infinity), 0.0);
}

TEST(SecondsOfDay, FromFractionOfADay)
{
    EXPECT_EQ(DayFractionToSeconds(0.5), 43200.0f);
    // 1.0 / 3 is not exact in binary, but the error is far smaller than the spacing of floats near
    // 28800, so the result rounds to the whole number.
    EXPECT_EQ(DayFractionToSeconds(1.0 / 3), 28800.0f);
    EXPECT_EQ(DayFractionToSeconds(SecondsToDayFraction(3599)), 3599.0f);
    // The product still fits a double but not a float. Converting such a value directly is
    // undefined in C++, so the overflow has to end in an infinity of the same sign.
    EXPECT_EQ(DayFractionToSeconds(1e300), Infinity);
    EXPECT_EQ(DayFractionToSeconds(-1e300), -Infinity);
}

} // namespace
