/*
 * Checks the text for the time between two moments, given as whole days and a time of day with a
 * leading minus when the end lies before the beginning. A table covers ordinary spans, and a
 * second test shows that the clock on the wall counts, not the seconds that really passed.
 */
#include "desktop/core/options/event_duration.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using desktop::EventDuration;

namespace {

QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

struct DurationCase
{
    const char *name;
    QDateTime begin;
    QDateTime end;
    const char *text;
};

} // namespace

TEST(EventDuration, DaysAndTimeOfDay)
{
    // The sign applies to the whole span: from the 12th at 02:00 back to the 10th at 01:00 are 49
    // hours, shown as "-2 d, 01:00:00". It is kept even with zero days, as "-0 d".
    const DurationCase cases[] = {
        {"same moment", at(10, 8), at(10, 8), "0 d, 00:00:00"},
        {"across midnight", at(10, 23), at(11, 1), "0 d, 02:00:00"},
        {"a day and a half", at(10, 12), at(11, 14, 30), "1 d, 02:30:00"},
        {"seconds", at(10, 12), at(10, 12, 0, 59), "0 d, 00:00:59"},
        {"many days", at(1, 0), at(31, 0, 0, 1), "30 d, 00:00:01"},
        {"negative", at(10, 2), at(10, 1), "-0 d, 01:00:00"},
        {"negative over a day", at(12, 2), at(10, 1), "-2 d, 01:00:00"},
    };
    for (const DurationCase &c : cases)
        EXPECT_EQ(EventDuration(c.begin, c.end).toStdString(), c.text) << c.name;
}

TEST(EventDuration, WallClockAcrossDaylightSavingChanges)
{
    // Spring forward: 01:30 to 03:30 on the wall is one real hour, shown as two.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const QDateTime before(QDate(2026, 3, 29), QTime(1, 30), berlin);
    const QDateTime after(QDate(2026, 3, 29), QTime(3, 30), berlin);
    // Makes sure that the clock change really lies between the two moments; otherwise the next
    // check would prove nothing.
    ASSERT_EQ(before.secsTo(after), 3600);
    EXPECT_EQ(EventDuration(before, after), "0 d, 02:00:00");

    // Fall back: 01:30 to 03:30 on the wall is three real hours, still shown as two.
    const QDateTime autumnBefore(QDate(2026, 10, 25), QTime(1, 30), berlin);
    const QDateTime autumnAfter(QDate(2026, 10, 25), QTime(3, 30), berlin);
    // Two hours on the wall and the repeated one make 10800 seconds.
    ASSERT_EQ(autumnBefore.secsTo(autumnAfter), 3 * 3600);
    EXPECT_EQ(EventDuration(autumnBefore, autumnAfter), "0 d, 02:00:00");
}
