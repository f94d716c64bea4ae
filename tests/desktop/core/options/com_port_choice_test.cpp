/*
 * Checks that the available port numbers become a sorted list of choices and that entries and
 * numbers are matched in both directions.
 */
#include "desktop/core/options/com_port_choice.h"

#include <gtest/gtest.h>

using namespace desktop;

TEST(ComPortChoice, SortedAsTextWithNoPortLast)
{
    const QStringList choices = ComPortChoices([](int n) { return n == 1 || n == 3 || n == 10; });
    EXPECT_EQ(choices, (QStringList{"COM1", "COM10", "COM3", "Kein Com-Port"}));
    // Sorting as text puts COM10 before COM3, hence index 1.
    EXPECT_EQ(FindComPort(choices, 10), 1);
    EXPECT_EQ(FindComPort(choices, 4), -1); // not there: nothing selected
    EXPECT_EQ(FindComPort(choices, 0), 3);
    EXPECT_EQ(ComPortChoices([](int) { return false; }), QStringList{"Kein Com-Port"});
}

TEST(ComPortChoice, NumbersOfEntries)
{
    EXPECT_EQ(ComPortNumber("COM10"), 10);
    EXPECT_EQ(ComPortNumber("Kein Com-Port"), 0);
    // Unreadable text gives no value, which differs from the 0 of the entry without a port.
    EXPECT_FALSE(ComPortNumber("COMX").has_value());
    EXPECT_FALSE(ComPortNumber("").has_value());
}
