/*
 * Checks the arithmetic behind the chart without a database or a window: reading a curve under the
 * cursor, fixing an axis, paging through time and choosing ranges. Most tests run a table of named
 * cases. Those about daylight saving use a fixture that sets the zone to Europe/Berlin, since
 * their results depend on the local calendar. Whole days are written as 00:00:00 to 23:59:59,
 * which is why paging has to add a second to the span.
 */
#include "desktop/core/charts/chart_math.h"
#include "tests/desktop/core/charts/berlin_time.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace desktop::charts;

namespace {

struct InterpolationCase
{
    const char *name;
    QVector<double> xs;
    QVector<double> ys;
    // first and last are the indices of the points shown, which may be fewer than the series
    // holds.
    int first;
    int last;
    double x;
    double expected;
};

class Interpolation : public ::testing::TestWithParam<InterpolationCase>
{};

// Points 10 minutes apart (in seconds), as the chart keeps them.
const QVector<double> tenMinutes{0, 600, 1200};
const QVector<double> values{20, 30, 10};

// At 150 the line from 20 to 30 gives 20 + 10 * 150 / 600 = 22.5. Right of the data the last pair
// is extended: 1800 gives 30 - 20 * 1200 / 600 = -10. With first = 2 the hidden point before it is
// used, so 900 still gives 20. Fewer than two points or equal x values give 0 instead of a
// division by zero, and indices -4 and 99 act like 0 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Interpolation,
    ::testing::Values(
        InterpolationCase{"between_points", tenMinutes, values, 0, 2, 150, 22.5},
        InterpolationCase{"on_a_point", tenMinutes, values, 0, 2, 600, 30},
        InterpolationCase{"second_pair", tenMinutes, values, 0, 2, 900, 20},
        InterpolationCase{"right_of_last_extrapolates", tenMinutes, values, 0, 2, 1800, -10},
        InterpolationCase{"left_of_first_uses_first_pair", tenMinutes, values, 0, 2, -600, 10},
        InterpolationCase{"left_of_first_shown_uses_point_before", tenMinutes, values, 2, 2, 900,
                          20},
        InterpolationCase{"one_point", {5}, {7}, 0, 0, 5, 0},
        InterpolationCase{"no_points", {}, {}, 0, 0, 5, 0},
        InterpolationCase{"equal_x", {5, 5}, {1, 2}, 0, 1, 5, 0},
        InterpolationCase{"indices_beyond_data", tenMinutes, values, -4, 99, 150, 22.5}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST_P(Interpolation, ReadsTheValueUnderTheCursor)
{
    const InterpolationCase &c = GetParam();
    // Here x stands between the two indices, unlike in the struct. Numbers convert silently, so a
    // wrong order would compile.
    EXPECT_DOUBLE_EQ(InterpolateSeriesValue(c.xs, c.ys, c.first, c.x, c.last), c.expected);
}

TEST(AxisRange, InputRangesFixTheAxisOnlyInOrder)
{
    struct Case
    {
        double min, max;
        AxisRange expected;
        bool fixes;
    };
    // A refused bound ends the attempt, so the other one is not taken either: with -10 and -5 the
    // result is {0, 0}, not {-10, 0}.
    const Case cases[] = {
        {0, 0, {0, 0}, false},     // automatic
        {5, 2, {0, 0}, true},      // min first: 5 above the reset max 0 is refused
        {-10, -5, {0, 0}, true},   // max first: -5 below the reset min 0 is refused
        {2, 50, {2, 50}, true},    //
        {-20, 40, {-20, 40}, true} //
    };
    for (const Case &c : cases) {
        // This asks whether the input sets a range at all, not whether it can be applied: 5 and 2
        // count as fixing, yet the axis stays at {0, 0}.
        EXPECT_EQ(inputFixesAxis(c.min, c.max), c.fixes) << c.min << " " << c.max;
        // The reset drops the old range {3, 9}, so each case starts from {0, 0}.
        const AxisRange r = fixAxisRange(resetAxisRange({3, 9}), c.min, c.max);
        EXPECT_EQ(r, c.expected) << c.min << " " << c.max;
    }
    // A second input on the same axis starts from the range the first one left.
    EXPECT_EQ(fixAxisRange({2, 50}, 60, 80), (AxisRange{60, 80}));
    // 60 is above the current maximum 50 and is refused, so the range remains unchanged. In the
    // line before, 60 fits because 80 replaces the 50 first.
    EXPECT_EQ(fixAxisRange({2, 50}, 60, 55), (AxisRange{2, 50}));
}

TEST(Paging, SpanIsTheRangePlusOneSecond)
{
    // From 00:00:00 to 23:59:59 are 86399 seconds; the added second makes a full day, so
    // neighbouring pages neither overlap nor leave a gap. The page before is the leap day.
    const TimeRange march{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                          QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59))};
    const TimeRange february{QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
                             QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))};
    EXPECT_EQ(pageLeft(march), february);
    EXPECT_EQ(pageRight(february), march);
}

namespace {

using BerlinPaging = BerlinTime;

// Builds local times, so it has to be called while the Berlin zone is set, that is, inside a test
// of the fixture.
TimeRange localRange(QDate fromDay, QTime fromTime, QDate toDay, QTime toTime)
{
    return {QDateTime(fromDay, fromTime), QDateTime(toDay, toTime)};
}

TimeRange wholeDays(QDate first, QDate last)
{
    return localRange(first, QTime(0, 0), last, QTime(23, 59, 59));
}

} // namespace

TEST_F(BerlinPaging, StepsWholeCalendarDaysAcrossDaylightSavingChanges)
{
    // 2025-03-30 has 23 hours, 2024-10-27 has 25.
    ASSERT_EQ(QDateTime(QDate(2025, 3, 30), QTime(0, 0))
                  .secsTo(QDateTime(QDate(2025, 3, 31), QTime(0, 0))),
              23 * 3600);
    struct Case
    {
        const char *name;
        TimeRange from;
        bool right;
        TimeRange expected;
    };
    // Steps of fixed seconds would drift: 86400 seconds after 00:00 on 30 March is 01:00 on the
    // 31st, and the same step back from the 31st ends at 23:00 on the 29th. The six-hour case goes
    // by the clock too: 22:00 to 03:59:59 lasts seven real hours in that night, yet the next page
    // is 04:00 to 09:59:59.
    const Case cases[] = {
        {"into the short day", wholeDays({2025, 3, 29}, {2025, 3, 29}), true,
         wholeDays({2025, 3, 30}, {2025, 3, 30})},
        {"out of the short day", wholeDays({2025, 3, 30}, {2025, 3, 30}), true,
         wholeDays({2025, 3, 31}, {2025, 3, 31})},
        {"back into the short day", wholeDays({2025, 3, 31}, {2025, 3, 31}), false,
         wholeDays({2025, 3, 30}, {2025, 3, 30})},
        {"back out of the short day", wholeDays({2025, 3, 30}, {2025, 3, 30}), false,
         wholeDays({2025, 3, 29}, {2025, 3, 29})},
        {"into the long day", wholeDays({2024, 10, 26}, {2024, 10, 26}), true,
         wholeDays({2024, 10, 27}, {2024, 10, 27})},
        {"out of the long day", wholeDays({2024, 10, 27}, {2024, 10, 27}), true,
         wholeDays({2024, 10, 28}, {2024, 10, 28})},
        {"back into the long day", wholeDays({2024, 10, 28}, {2024, 10, 28}), false,
         wholeDays({2024, 10, 27}, {2024, 10, 27})},
        {"three days over the change", wholeDays({2025, 3, 28}, {2025, 3, 30}), true,
         wholeDays({2025, 3, 31}, {2025, 4, 2})},
        {"three days back over the change", wholeDays({2024, 10, 28}, {2024, 10, 30}), false,
         wholeDays({2024, 10, 25}, {2024, 10, 27})},
        {"six hours over the night of the change",
         localRange({2024, 10, 26}, QTime(22, 0), {2024, 10, 27}, QTime(3, 59, 59)), true,
         localRange({2024, 10, 27}, QTime(4, 0), {2024, 10, 27}, QTime(9, 59, 59))},
    };
    for (const Case &c : cases) {
        const TimeRange paged = c.right ? pageRight(c.from) : pageLeft(c.from);
        // Compared as text, which shows the local clock time and is readable when a case fails.
        EXPECT_EQ(paged.from.toString(Qt::ISODate).toStdString(),
                  c.expected.from.toString(Qt::ISODate).toStdString())
            << c.name;
        EXPECT_EQ(paged.to.toString(Qt::ISODate).toStdString(),
                  c.expected.to.toString(Qt::ISODate).toStdString())
            << c.name;
    }
}

TEST(Ranges, InitialAndPresets)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 30, 15));
    // Today and the three days before it, up to the last second of today, not up to now.
    EXPECT_EQ(initialRange(now), (TimeRange{QDateTime(QDate(2026, 12, 14), QTime(0, 0)),
                                            QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59))}));
    EXPECT_EQ(rangePresetTexts(),
              (QStringList{"48 h", "24 h", "12 h", "6 h", "3 h", "1 h", "30 Min.", "15 Min."}));
    // The number is the index in the list of texts above: 1 is "24 h" and 7 is "15 Min.".
    // Reordering the texts changes what a number means.
    EXPECT_EQ(presetRange(1, now).from, now.addSecs(-24 * 3600));
    EXPECT_EQ(presetRange(7, now).from, now.addSecs(-15 * 60));
    EXPECT_EQ(presetRange(7, now).to, now);
    // An index outside the list falls back to the first preset, 48 hours.
    EXPECT_EQ(presetRange(99, now).from, now.addSecs(-48 * 3600));
    // Minutes become milliseconds: 0.1 * 60000 = 6000. A value of 0 also gives 6000, so the timer
    // never runs without a pause.
    EXPECT_EQ(refreshIntervalMs(0.1), 6000);
    EXPECT_EQ(refreshIntervalMs(1.0), 60000);
    EXPECT_EQ(refreshIntervalMs(0.0), 6000);
}

TEST_F(BerlinPaging, DayPresetsGoBackCalendarDaysAndTheShortOnesElapsedTime)
{
    // The morning after the spring change (23 hours) and after the autumn one (25 hours).
    struct Case
    {
        const char *name;
        QDateTime now;
        int preset;
        QDateTime from;
    };
    const QDateTime spring(QDate(2026, 3, 30), QTime(12, 0));
    const QDateTime autumn(QDate(2026, 10, 26), QTime(12, 0));
    // The 48 h rows show the difference: elapsed time would lead from noon on 30 March to 11:00 on
    // the 28th, and in autumn to 13:00 on the 24th, but noon is expected. The 12 h preset does
    // count elapsed time: noon on 29 March goes back to 23:00, not to midnight, because the night
    // lost an hour.
    const Case cases[] = {
        {"24 h over the short day", spring, 1, QDateTime(QDate(2026, 3, 29), QTime(12, 0))},
        {"48 h over the short day", spring, 0, QDateTime(QDate(2026, 3, 28), QTime(12, 0))},
        {"24 h over the long day", autumn, 1, QDateTime(QDate(2026, 10, 25), QTime(12, 0))},
        {"48 h over the long day", autumn, 0, QDateTime(QDate(2026, 10, 24), QTime(12, 0))},
        {"12 h stays twelve hours", QDateTime(QDate(2026, 3, 29), QTime(12, 0)), 2,
         QDateTime(QDate(2026, 3, 28), QTime(23, 0))},
        {"1 h", spring, 5, spring.addSecs(-3600)},
    };
    for (const Case &c : cases) {
        const TimeRange range = presetRange(c.preset, c.now);
        EXPECT_EQ(range.from.toString(Qt::ISODate).toStdString(),
                  c.from.toString(Qt::ISODate).toStdString())
            << c.name;
        // The end is exactly now, whichever way the start is counted.
        EXPECT_EQ(range.to, c.now) << c.name;
    }
}
