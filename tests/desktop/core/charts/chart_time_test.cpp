/*
 * Checks how chart times are formatted, ticked and converted between the wall clock and epoch
 * time. Chart x values are seconds, while LocalClock works in milliseconds. Expected values are
 * literal dates or come from QDateTime, which acts as the reference for LocalClock. The tests that
 * depend on a change of offset run on the Berlin fixture; the format test needs no zone.
 */
#include "desktop/core/charts/chart_data.h"
#include "desktop/core/charts/chart_time.h"
#include "tests/desktop/core/charts/berlin_time.h"

using namespace desktop::charts;

namespace {

using BerlinChartTime = BerlinTime;

double xOf(QDate date, QTime time)
{
    return chartX(QDateTime(date, time));
}

} // namespace

TEST(ChartTime, DateAndTimeWithAFourDigitYearAndNoZone)
{
    struct Case
    {
        const char *locale;
        QString format;
    };
    const Case cases[] = {
        {"de_DE", "dd.MM.yyyy HH:mm:ss"},
        {"en_US", "M/d/yyyy h:mm:ss AP"},
        {"en_GB", "dd/MM/yyyy HH:mm:ss"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dateTimeFormat(QLocale(c.locale)), c.format) << c.locale;
}

TEST_F(BerlinChartTime, SummerAndWinterDatesReadWithoutAZone)
{
    const QLocale german("de_DE");
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 10, 14), QTime(0, 0)), german),
              "14.10.2026 00:00:00");
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 12, 18), QTime(23, 59, 59)), german),
              "18.12.2026 23:59:59");
}

TEST_F(BerlinChartTime, DayTicksStandAtLocalMidnightAcrossTheChanges)
{
    struct Case
    {
        const char *name;
        QDate first;
        QDate last;
        int stepHours;
        QTime expectedTime;
        int expectedCount;
    };
    // Both ends count when a step lands on them: 20 to 30 October gives 11 ticks although the
    // stretch lasts 241 hours. Steps of a fixed 86,400 seconds would slip to 23:00 after the
    // autumn change. Two-day steps from 1 July reach the 19th as their tenth tick and stop short
    // of the 20th.
    const Case cases[] = {
        {"days over the autumn change", {2026, 10, 20}, {2026, 10, 30}, 24, QTime(0, 0), 11},
        {"days over the spring change", {2026, 3, 25}, {2026, 4, 3}, 24, QTime(0, 0), 10},
        {"two-day steps in summer", {2026, 7, 1}, {2026, 7, 20}, 48, QTime(0, 0), 10},
    };
    for (const Case &c : cases) {
        const QVector<double> ticks =
            localTicks(xOf(c.first, QTime(0, 0)), xOf(c.last, QTime(0, 0)), c.stepHours * 3600.0);
        EXPECT_EQ(ticks.size(), c.expectedCount) << c.name;
        for (double tick : ticks)
            EXPECT_EQ(timeOfChartX(tick).time(), c.expectedTime) << c.name;
    }
    // Six-hour steps on the local quarter days, also on the short day.
    const QVector<double> quarters =
        localTicks(xOf({2026, 3, 29}, QTime(0, 0)), xOf({2026, 3, 30}, QTime(0, 0)), 6 * 3600.0);
    QStringList times;
    for (double tick : quarters)
        times << timeOfChartX(tick).toString("dd. HH:mm");
    EXPECT_EQ(times,
              (QStringList{"29. 00:00", "29. 06:00", "29. 12:00", "29. 18:00", "30. 00:00"}));
}

TEST_F(BerlinChartTime, WallClockConversionMatchesTheZoneAllYear)
{
    // One clock serves the whole year, so it also has to answer correctly when the times move on
    // from one offset to the next.
    LocalClock clock;
    int compared = 0;
    for (QDateTime t(QDate(2026, 1, 1), QTime(0, 0)); t.date().year() == 2026;
         t = t.addSecs(7 * 60 + 13)) {
        // The hour that the autumn change shows twice has no single answer.
        if (t.date() == QDate(2026, 10, 25) && t.time().hour() == 2)
            continue;
        ASSERT_EQ(clock.toEpochMs(LocalClock::wallMsOf(t)), t.toMSecsSinceEpoch())
            << t.toString(Qt::ISODate).toStdString();
        ++compared;
    }
    // A year of 31,536,000 seconds in steps of 433 gives about 72,800 times; the limit shows that
    // the loop did not end early or skip more than the repeated hour.
    EXPECT_GT(compared, 70'000);
    // Before 1970 as well.
    const QDateTime old(QDate(1960, 6, 1), QTime(12, 0, 0, 5));
    EXPECT_EQ(clock.toEpochMs(LocalClock::wallMsOf(old)), old.toMSecsSinceEpoch());
}

TEST_F(BerlinChartTime, AYearSplitsIntoStretchesOfOneOffset)
{
    LocalClock clock;
    const auto wall = [](int month, int day, int hour) {
        return LocalClock::wallMsOf(QDate(2026, month, day), QTime(hour, 0));
    };
    const std::vector<ClockSegment> segments = clock.segments(
        wall(1, 1, 0), LocalClock::wallMsOf(QDate(2026, 12, 31), QTime(23, 59, 59, 999)));
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].fromWallMs, wall(1, 1, 0));
    // The hour from 02:00 to 03:00 that spring leaves out belongs to the stretch before it.
    EXPECT_EQ(segments[0].toWallMs, wall(3, 29, 3));
    EXPECT_EQ(segments[0].offsetMs, 3'600'000);
    // Summer ends at 02:00, so the hour shown twice converts with the winter offset.
    EXPECT_EQ(segments[1].toWallMs, wall(10, 25, 2));
    EXPECT_EQ(segments[1].offsetMs, 7'200'000);
    // The end is exclusive: one millisecond past 23:59:59.999 on 31 December.
    EXPECT_EQ(segments[2].toWallMs, wall(1, 1, 0) + 365LL * 86'400'000);
    EXPECT_EQ(segments[2].offsetMs, 3'600'000);
    // Every wall time of a stretch converts with its offset.
    for (const ClockSegment &segment : segments)
        for (qint64 w : {segment.fromWallMs, segment.toWallMs - 1})
            EXPECT_EQ(clock.toEpochMs(w), w - segment.offsetMs);
}
