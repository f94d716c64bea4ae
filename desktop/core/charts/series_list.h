#pragma once

#include "desktop/core/charts/chart_data.h"
#include "desktop/core/charts/chart_math.h"

#include <QList>
#include <array>
#include <vector>

// The inputs the chart draws, grouped per device, and the value axes their ranges fix.
namespace desktop::charts {

// One per charted device, in the order in which the devices first appear.
struct RSeries
{
    int AID = 0;
    // Inputs 1..8 at index 0..7: whether the input has a line series.
    std::array<bool, 8> LineSeries{};
    std::array<bool, 8> AxisLeft{};
    std::array<double, 8> AxisMin{};
    std::array<double, 8> AxisMax{};
};

// The value axes as the inputs fix them; an axis left at 0..0 scales itself to the curves.
struct FixedAxes
{
    AxisRange left;
    AxisRange right;
};

class SeriesList
{
public:
    SeriesList() = default;
    explicit SeriesList(QList<ChartInput> inputs);

    // In the order they were read: by device id and input.
    const QList<ChartInput> &inputs() const { return inputs_; }
    const std::vector<RSeries> &entries() const { return entries_; }
    // Nothing when the tag names no charted input.
    const ChartInput *input(int tag) const;
    // The devices in list order.
    QList<int> devices() const;
    // Every device in list order, its inputs 1..8 in turn, each fixing its axis side.
    FixedAxes fixedAxes() const;

private:
    QList<ChartInput> inputs_;
    std::vector<RSeries> entries_;
};

} // namespace desktop::charts
