/*
 * Checks how stored events become the bars of the event chart, and how chart inputs are tagged,
 * coloured and named. Rows go through buildEventBars with a time range and a fixed current time,
 * and the bars that come back are compared by row, ends, label and colour. The same bars then feed
 * eventAxisRange, which depends on how many rows they fill.
 */
#include "desktop/core/charts/chart_data.h"

#include <gtest/gtest.h>

using namespace desktop::charts;

namespace {

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 5, day), QTime(hour, minute));
}

const TimeRange may10{at(10, 0), at(10, 23, 59)};

} // namespace

TEST(EventBars, RowsLabelsColoursAndClippedEnds)
{
    // Later than the range on purpose: the open event below ends at this time, not at the end of
    // the range.
    const QDateTime now = at(12, 8);
    const QList<EventRow> rows{
        {2, "Becken", 0, "", 0, at(9, 22), at(10, 1)},     // began before the range
        {2, "Becken", 3, "pH", 1, at(10, 5), at(10, 6)},   //
        {2, "Becken", 3, "pH", 6, at(10, 7), QDateTime()}, // still open
        {4, "Sump", 3, "Redox", 9, at(10, 20), at(11, 3)}, // ends after the range
    };
    const QList<EventBar> bars = buildEventBars(rows, may10, now);
    // Stops here on a wrong count, as the indexing below would run past the list.
    ASSERT_EQ(bars.size(), 4);
    // Rows count from 1 in the order the inputs appear; input 0 stands for the device itself.
    EXPECT_EQ(bars[0].row, 1);
    EXPECT_EQ(bars[0].start, may10.from);
    EXPECT_EQ(bars[0].end, at(10, 1));
    EXPECT_EQ(bars[0].label, "Becken, Offline");
    EXPECT_EQ(bars[0].colour, QColor(Qt::red));

    EXPECT_EQ(bars[1].row, 2);
    EXPECT_EQ(bars[1].label, "Becken, Eingang 3, pH,\noberer Alarm (Software)");
    EXPECT_EQ(bars[2].row, 2); // all kinds of one input share a row
    EXPECT_EQ(bars[2].end, now);
    EXPECT_EQ(bars[2].colour, QColor(255, 128, 0));

    EXPECT_EQ(bars[3].row, 3);
    EXPECT_EQ(bars[3].end, may10.to);
    EXPECT_EQ(bars[3].colour, QColor(Qt::black));
    // Kind 9 has no text, so the label ends after the line break and the bar is black.
    EXPECT_EQ(bars[3].label, "Sump, Eingang 3, Redox,\n");
}

TEST(EventBars, AxisIsFixedUpToNineteenRows)
{
    QList<EventRow> rows;
    for (int input = 0; input < 20; ++input)
        rows << EventRow{1, "A", input, "x", 1, at(10, 1), at(10, 2)};
    // Twenty inputs give twenty rows and no fixed range; one fewer gives 0 to 20, a margin beyond
    // row 19.
    EXPECT_FALSE(eventAxisRange(buildEventBars(rows, may10, at(12, 0))).has_value());
    rows.removeLast();
    EXPECT_EQ(eventAxisRange(buildEventBars(rows, may10, at(12, 0))), (AxisRange{0, 20}));
}

TEST(Tags, DeviceAndInputAndColours)
{
    // A tag is device * 10 + input: 12 * 10 + 3 = 123. Last digits 0 and 9 are no input and read
    // as 0.
    EXPECT_EQ(seriesTag(12, 3), 123);
    EXPECT_EQ(tagDevice(123), 12);
    EXPECT_EQ(tagInput(123), 3);
    EXPECT_EQ(tagInput(120), 0);
    EXPECT_EQ(tagInput(129), 0);
    // Stored colours hold red in the lowest byte: 0xff8000 is blue 255, green 128, red 0.
    EXPECT_EQ(colourFromStored(0x0000ff), QColor(255, 0, 0));
    EXPECT_EQ(colourFromStored(0xff8000), QColor(0, 128, 255));
    const ChartInput in{2, "Becken", 3, "pH", "pH", Qt::red, true, 0, 0};
    EXPECT_EQ(in.shortText(), "A2E3");
    EXPECT_EQ(in.longText(), "Becken : Eingang 3, pH");
    EXPECT_EQ(in.title(), "Becken, pH");
    // Names are the user's: a "%1" in them stays as typed.
    const ChartInput odd{2, "Becken %1", 3, "pH %2", "pH", Qt::red, true, 0, 0};
    EXPECT_EQ(odd.longText(), "Becken %1 : Eingang 3, pH %2");
    const QList<EventBar> bars =
        buildEventBars({{2, "Becken %1", 3, "pH %2", 1, at(10, 5), at(10, 6)}}, may10, at(12, 0));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0].label, "Becken %1, Eingang 3, pH %2,\noberer Alarm (Software)");
    // The odd 123 ms show that the axis value keeps milliseconds.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1'790'000'000'123);
    EXPECT_EQ(timeOfChartX(chartX(t)), t);
}
