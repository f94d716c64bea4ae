#include "desktop/core/charts/chart_view.h"

#include "desktop/core/charts/chart_time.h"

#include <algorithm>
#include <cmath>

namespace desktop::charts {

namespace {

const SeriesPoints noPoints;

} // namespace

std::pair<int, int> shownIndices(const SeriesPoints &points, double lower, double upper)
{
    const auto begin = points.x.cbegin();
    const int first = int(std::lower_bound(begin, points.x.cend(), lower) - begin);
    const int last = int(std::upper_bound(begin, points.x.cend(), upper) - begin) - 1;
    return {first, std::max(last, first)};
}

std::optional<ShownPart> shownPart(const TimeRange &range, double lower, double upper)
{
    // Only the rows of the range, as the refresh reads them.
    const double from = chartX(range.from);
    const double to = chartX(range.to);
    lower = std::max(lower, from);
    upper = std::min(upper, to);
    if (!(upper > lower))
        return std::nullopt;
    return ShownPart{lower,
                     upper,
                     {lower == from ? range.from : timeOfChartX(lower),
                      upper == to ? range.to : timeOfChartX(upper)}};
}

QList<CommentMark> commentMarks(const SeriesPoints &points)
{
    QList<CommentMark> marks;
    for (auto it = points.comments.cbegin(); it != points.comments.cend(); ++it) {
        const auto at = std::lower_bound(points.x.cbegin(), points.x.cend(), it.key());
        if (it.value().isEmpty() || at == points.x.cend() || *at != it.key())
            continue;
        marks.push_back({it.key(), points.y[int(at - points.x.cbegin())], it.value()});
    }
    return marks;
}

ChartView::ChartView(ChartData &data)
    : data_(data)
{}

qint64 ChartView::load(const QList<int> &devices, const TimeRange &range, int columns)
{
    ++loadCount_;
    std::map<int, Device> loaded;
    qint64 rows = 0;
    for (int id : devices) {
        DeviceValues values = data_.loadView(id, range, std::max(columns, 1));
        rows += values.rowCount;
        Device &device = loaded[id];
        device.reduced = values.reduced;
        device.grid = values.grid;
        for (int n = 0; n < 8; ++n)
            device.inputs[n] = std::move(values.inputs[n]);
    }
    devices_ = std::move(loaded);
    range_ = range;
    columns_ = columns;
    return rows;
}

bool ChartView::covers(const TimeRange &range, int columns) const
{
    if (devices_.empty())
        return false;
    if (range == range_ && columns == columns_)
        return true;
    const bool anyReduced = std::any_of(devices_.begin(), devices_.end(),
                                        [](const auto &d) { return d.second.reduced; });
    return !anyReduced && range_.from <= range.from && range.to <= range_.to;
}

const SeriesPoints *ChartView::find(int tag) const
{
    const int input = tagInput(tag);
    const auto device = devices_.find(tagDevice(tag));
    if (input == 0 || device == devices_.end())
        return nullptr;
    return &device->second.inputs[input - 1];
}

const SeriesPoints &ChartView::points(int tag) const
{
    const SeriesPoints *found = find(tag);
    return found ? *found : noPoints;
}

SeriesPoints &ChartView::points(int tag)
{
    const int input = std::max(tagInput(tag), 1);
    return devices_[tagDevice(tag)].inputs[input - 1];
}

bool ChartView::isReduced(int deviceId) const
{
    const auto device = devices_.find(deviceId);
    return device != devices_.end() && device->second.reduced;
}

const std::array<SeriesPoints, 8> &ChartView::rowsOfColumn(int deviceId, Device &device, int column)
{
    const auto cached = device.columnRows.find(column);
    if (cached != device.columnRows.end())
        return cached->second;
    constexpr size_t keptColumns = 64;
    if (device.columnRows.size() >= keptColumns)
        device.columnRows.clear();
    const qint64 startMs = device.grid.columnStartMs(column);
    const qint64 endMs = device.grid.columnEndMs(column);
    // The wall clock of a column over a daylight-saving change may run backwards: read from
    // the earlier to the later reading under either offset, and keep the column's own rows.
    const qint64 before = qint64(QDateTime::fromMSecsSinceEpoch(startMs).offsetFromUtc()) * 1000;
    const qint64 after = qint64(QDateTime::fromMSecsSinceEpoch(endMs).offsetFromUtc()) * 1000;
    const DeviceValues rows =
        data_.loadValues(deviceId, {LocalClock::wallTime(startMs + std::min(before, after)),
                                    LocalClock::wallTime(endMs + std::max(before, after))});
    std::array<SeriesPoints, 8> kept;
    for (int n = 0; n < 8; ++n) {
        const SeriesPoints &read = rows.inputs[n];
        for (int i = 0; i < read.x.size(); ++i) {
            if (device.grid.columnOf(std::llround(read.x[i] * 1000)) == column) {
                kept[size_t(n)].x.append(read.x[i]);
                kept[size_t(n)].y.append(read.y[i]);
            }
        }
    }
    return device.columnRows[column] = std::move(kept);
}

double ChartView::valueAt(int tag, double x, double lower, double upper)
{
    const int input = tagInput(tag);
    const auto found = devices_.find(tagDevice(tag));
    if (input == 0 || found == devices_.end() || !std::isfinite(x))
        return 0;
    Device &device = found->second;
    const SeriesPoints &points = device.inputs[input - 1];
    if (!device.reduced) {
        const auto [first, last] = shownIndices(points, lower, upper);
        return InterpolateSeriesValue(points.x, points.y, first, x, last);
    }
    // The rows of the column under x and of the nearest columns with a value on either side
    // stand in for their summaries: the interpolation (and the extrapolation beyond the ends)
    // then meets the same rows as with every row.
    const ColumnGrid &grid = device.grid;
    const auto columnOf = [&grid](double at) {
        return grid.columnOf(std::llround(at * 1000));
    };
    const auto startOf = [&grid](int c) {
        return double(grid.columnStartMs(c)) / 1000.0;
    };
    const auto endOf = [&grid](int c) {
        return double(grid.columnEndMs(c)) / 1000.0;
    };
    const int column = columnOf(x);
    const auto begin = points.x.cbegin();
    const int before = int(std::lower_bound(begin, points.x.cend(), startOf(column)) - begin) - 1;
    const int after = int(std::upper_bound(begin, points.x.cend(), endOf(column)) - begin);
    std::vector<int> columns{column};
    if (before >= 0)
        columns.push_back(columnOf(points.x[before]));
    if (after < points.x.size())
        columns.push_back(columnOf(points.x[after]));
    SeriesPoints exact{points.x, points.y, {}};
    for (int c : columns) {
        const SeriesPoints &rows = rowsOfColumn(found->first, device, c)[size_t(input - 1)];
        const auto from = exact.x.cbegin();
        const int i0 = int(std::lower_bound(from, exact.x.cend(), startOf(c)) - from);
        const int i1 = int(std::upper_bound(from, exact.x.cend(), endOf(c)) - from);
        exact.x = exact.x.mid(0, i0) + rows.x + exact.x.mid(i1);
        exact.y = exact.y.mid(0, i0) + rows.y + exact.y.mid(i1);
    }
    const auto [first, last] = shownIndices(exact, lower, upper);
    return InterpolateSeriesValue(exact.x, exact.y, first, x, last);
}

} // namespace desktop::charts
