/*
 * Checks how a flat list of chart inputs is grouped into one entry per device and how the fixed
 * axis ranges follow from it. The grouping decides the order in which inputs are visited, and that
 * order decides which input's range an axis ends up with.
 */
#include "desktop/core/charts/series_list.h"

#include <gtest/gtest.h>

using namespace desktop::charts;

namespace {

// Names are derived from the numbers, so a looked-up input can be recognised by its name.
ChartInput input(int device, int n, bool left, double min, double max)
{
    ChartInput in;
    in.deviceId = device;
    in.deviceName = QStringLiteral("Gerät %1").arg(device);
    in.input = n;
    in.inputName = QStringLiteral("Eingang %1").arg(n);
    in.axisLeft = left;
    in.axisMin = min;
    in.axisMax = max;
    return in;
}

} // namespace

TEST(SeriesList, GroupsTheInputsPerDeviceInTheOrderTheyFirstAppear)
{
    const SeriesList list({input(4, 3, false, 0, 0), input(2, 1, true, 0, 0),
                           input(4, 8, true, 1, 9), input(2, 5, false, 0, 0)});
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.devices(), (QList<int>{4, 2}));
    // The arrays count from 0 and inputs from 1: inputs 3 and 8 are at 2 and 7.
    const RSeries &sump = list.entries()[0];
    EXPECT_EQ(sump.AID, 4);
    EXPECT_TRUE(sump.LineSeries[2] && sump.LineSeries[7]);
    EXPECT_FALSE(sump.LineSeries[0]);
    EXPECT_FALSE(sump.AxisLeft[2]);
    EXPECT_TRUE(sump.AxisLeft[7]);
    EXPECT_EQ(sump.AxisMin[7], 1);
    EXPECT_EQ(sump.AxisMax[7], 9);
    EXPECT_TRUE(list.entries()[1].LineSeries[4]);

    // Looked up by tag: 4 * 10 + 3 is input 3 of device 4. Tag 44 names an input that was not
    // given, hence null.
    ASSERT_TRUE(list.input(43));
    EXPECT_EQ(list.input(43)->inputName, "Eingang 3");
    EXPECT_EQ(list.input(44), nullptr);
    EXPECT_EQ(list.inputs().size(), 4);
    EXPECT_TRUE(SeriesList().devices().isEmpty());
}

TEST(SeriesList, InputsFixTheirAxisSideInListOrder)
{
    struct Case
    {
        const char *name;
        QList<ChartInput> inputs;
        AxisRange left;
        AxisRange right;
    };
    // An empty AxisRange means the axis stays automatic. In the last case, plain list order would
    // end with 0 to 80; grouping by device puts device 3 last, so 10 to 20 stands.
    const Case cases[] = {
        {"0 and 0 leave the axis automatic", {input(1, 1, true, 0, 0)}, {}, {}},
        {"2 to 50 fixes the left axis", {input(1, 1, true, 2, 50)}, {2, 50}, {}},
        {"first on its axis, 5 to 2 fixes nothing", {input(1, 1, true, 5, 2)}, {}, {}},
        {"first on its axis, -10 to -5 fixes nothing", {input(1, 1, false, -10, -5)}, {}, {}},
        {"each side on its own",
         {input(1, 1, true, 2, 50), input(1, 2, false, 0, 500)},
         {2, 50},
         {0, 500}},
        // Device 7 comes first with both its inputs, by number; then device 3 narrows the axis.
        {"the last input that fixes the axis wins",
         {input(7, 2, true, 0, 100), input(3, 1, true, 10, 20), input(7, 1, true, 0, 80)},
         {10, 20},
         {}},
    };
    for (const Case &c : cases) {
        const FixedAxes axes = SeriesList(c.inputs).fixedAxes();
        EXPECT_EQ(axes.left, c.left) << c.name;
        EXPECT_EQ(axes.right, c.right) << c.name;
    }
}
