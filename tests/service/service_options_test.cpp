/*
 * Feeds option rows, each a number and a text, into the options and checks which fields change,
 * which values are refused and how the monitoring interval is limited.
 */
#include "service/service_options.h"

#include <gtest/gtest.h>

TEST(ServiceOptions, RowsSetTheirFieldsAndBadValuesAreRefused)
{
    ServiceOptions o;
    struct Case
    {
        int id;
        QString value;
        bool accepted;
    };
    // All rows go into one object in this order, so "abc" for option 5 meets the 587 set before
    // it. An unknown number such as 99 is accepted without effect on the fields checked.
    const Case cases[] = {
        {1, "true", true},  {2, "a@b.de", true},         {4, "smtp.b.de", true},
        {5, "587", true},   {5, "abc", false},           {7, "pw", true},
        {8, "Yes", true},   {22, "True", true},          {23, "18:30:00", true},
        {25, "7:05", true}, {27, "halb acht", false},    {30, "y", true},
        {31, "key", true},  {32, "https://e.org", true}, {33, "0", true},
        {9, "True", true},  {99, "whatever", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // applyOption returns an empty text on success and a message when it refuses the value.
        EXPECT_EQ(applyOption(o, c.id, c.value).isEmpty(), c.accepted);
    }
    EXPECT_TRUE(o.AktiveEMail);
    EXPECT_EQ(o.EMail_Recipient, QStringLiteral("a@b.de"));
    EXPECT_EQ(o.EMail_Port, 587); // the bad row left it as it was
    EXPECT_TRUE(o.EMail_Auth);
    EXPECT_EQ(o.SendEmailDaily, (std::array<bool, 5>{false, true, false, false, false}));
    EXPECT_EQ(o.SendTime[1], QTime(18, 30));
    EXPECT_EQ(o.SendTime[2], QTime(7, 5));
    EXPECT_FALSE(o.SendTime[3].isValid());
    EXPECT_TRUE(o.Mon_Active);
    EXPECT_EQ(o.Mon_UpdateInterval, 1); // below 1 becomes 1
}

TEST(ServiceOptions, MonitoringIntervalIsClampedSoItsTimerFits)
{
    ServiceOptions o;
    EXPECT_TRUE(applyOption(o, 33, QStringLiteral("40000")).isEmpty());
    EXPECT_EQ(o.Mon_UpdateInterval, maxMonitoringMinutes);
    // 40000 minutes would be 2400000000 ms, above the int limit of 2147483647. The product is
    // formed in qint64 so that the check cannot overflow itself.
    EXPECT_LE(qint64(o.Mon_UpdateInterval) * 60000, qint64(std::numeric_limits<int>::max()));
    EXPECT_FALSE(applyOption(o, 33, QStringLiteral("x")).isEmpty());
    EXPECT_EQ(o.Mon_UpdateInterval, maxMonitoringMinutes);
}
