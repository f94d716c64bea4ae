#include "desktop/core/charts/chart_math.h"

#include <gtest/gtest.h>

using namespace desktop::charts;

namespace {

struct InterpolationCase
{
    const char *name;
    QVector<double> xs;
    QVector<double> ys;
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
    const Case cases[] = {
        {0, 0, {0, 0}, false},     // automatic
        {5, 2, {0, 0}, true},      // min first: 5 above the reset max 0 is refused
        {-10, -5, {0, 0}, true},   // max first: -5 below the reset min 0 is refused
        {2, 50, {2, 50}, true},    //
        {-20, 40, {-20, 40}, true} //
    };
    for (const Case &c : cases) {
        EXPECT_EQ(inputFixesAxis(c.min, c.max), c.fixes) << c.min << " " << c.max;
        const AxisRange r = fixAxisRange(resetAxisRange({3, 9}), c.min, c.max);
        EXPECT_EQ(r, c.expected) << c.min << " " << c.max;
    }
    // A second input on the same axis starts from the range the first one left.
    EXPECT_EQ(fixAxisRange({2, 50}, 60, 80), (AxisRange{60, 80}));
    EXPECT_EQ(fixAxisRange({2, 50}, 60, 55), (AxisRange{2, 50}));
}

TEST(Paging, SpanIsTheRangePlusOneSecond)
{
    const TimeRange march{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                          QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59))};
    const TimeRange february{QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
                             QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))};
    EXPECT_EQ(pageLeft(march), february);
    EXPECT_EQ(pageRight(february), march);
}

TEST(Ranges, InitialAndPresets)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 30, 15));
    EXPECT_EQ(initialRange(now), (TimeRange{QDateTime(QDate(2026, 12, 14), QTime(0, 0)),
                                            QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59))}));
    EXPECT_EQ(rangePresetTexts(),
              (QStringList{"48 h", "24 h", "12 h", "6 h", "3 h", "1 h", "30 Min.", "15 Min."}));
    EXPECT_EQ(presetRange(1, now).from, now.addSecs(-24 * 3600));
    EXPECT_EQ(presetRange(7, now).from, now.addSecs(-15 * 60));
    EXPECT_EQ(presetRange(7, now).to, now);
    EXPECT_EQ(presetRange(99, now).from, now.addSecs(-48 * 3600));
    EXPECT_EQ(refreshIntervalMs(0.1), 6000);
    EXPECT_EQ(refreshIntervalMs(1.0), 60000);
    EXPECT_EQ(refreshIntervalMs(0.0), 6000);
}
