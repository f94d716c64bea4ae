/*
 * Groups a flat list of chart inputs by device and derives from them the ranges of the left and
 * right value axes. The constructor builds the groups once, and the device list and the axes are
 * read from them, while the lookup by tag searches the flat list.
 */
#include "desktop/core/charts/series_list.h"

#include <algorithm>
#include <utility>

namespace desktop::charts {

SeriesList::SeriesList(QList<ChartInput> inputs)
    : inputs_(std::move(inputs))
{
    for (const ChartInput &in : inputs_) {
        // An input outside 1..8 has no slot in the arrays: it stays in inputs_ but fixes no axis
        // and adds no device.
        if (in.input < 1 || in.input > 8)
            continue;
        // Devices keep the order of first appearance: ids 7, 3, 7 give the entries 7 and 3.
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&in](const RSeries &e) { return e.AID == in.deviceId; });
        if (entry == entries_.end())
            entry = entries_.insert(entries_.end(), RSeries{in.deviceId, {}, {}, {}, {}});
        const int n = in.input - 1;
        entry->LineSeries[n] = true;
        entry->AxisLeft[n] = in.axisLeft;
        entry->AxisMin[n] = in.axisMin;
        entry->AxisMax[n] = in.axisMax;
    }
}

const ChartInput *SeriesList::input(int tag) const
{
    for (const ChartInput &in : inputs_)
        if (in.tag() == tag)
            return &in;
    return nullptr;
}

QList<int> SeriesList::devices() const
{
    QList<int> ids;
    for (const RSeries &entry : entries_)
        ids << entry.AID;
    return ids;
}

FixedAxes SeriesList::fixedAxes() const
{
    FixedAxes axes{resetAxisRange({}), resetAxisRange({})};
    for (const RSeries &entry : entries_) {
        for (int n = 0; n < 8; ++n) {
            if (!entry.LineSeries[n] || !inputFixesAxis(entry.AxisMin[n], entry.AxisMax[n]))
                continue;
            // A reference, so each input works on the range the earlier ones left on its side.
            AxisRange &axis = entry.AxisLeft[n] ? axes.left : axes.right;
            axis = fixAxisRange(axis, entry.AxisMin[n], entry.AxisMax[n]);
        }
    }
    return axes;
}

} // namespace desktop::charts
