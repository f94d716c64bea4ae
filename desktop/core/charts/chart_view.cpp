/*
 * Keeps the points last read for a set of devices and answers from them what is drawn, which point
 * is a stored row and what value lies at an x. load replaces the points together with the range,
 * window and shown bounds, and covers compares a wanted window with these to tell whether they
 * still suffice. A device read in full is answered from its points directly. For a reduced one,
 * rowPoint and valueAt get the rows behind single columns through rowsOfColumn, which may read the
 * database and caches the result per device. rowPoint may also move a drawn point.
 */
#include "desktop/core/charts/chart_view.h"

#include "desktop/core/charts/chart_time.h"

#include <algorithm>
#include <cmath>

namespace desktop::charts {

namespace {

// Returned by reference for a tag that is not loaded, so it has to outlive the call.
const SeriesPoints noPoints;

} // namespace

// Both bounds are inclusive and x must ascend: for x = 10, 20, 30 the window 15..30 gives {1, 2}.
// A window between two points, 12..18, gives {1, 1}; beyond the last point first equals the size,
// so callers must clamp before indexing.
std::pair<int, int> shownIndices(const SeriesPoints &points, double lower, double upper)
{
    const auto begin = points.x.cbegin();
    const int first = int(std::lower_bound(begin, points.x.cend(), lower) - begin);
    const int last = int(std::upper_bound(begin, points.x.cend(), upper) - begin) - 1;
    return {first, std::max(last, first)};
}

QList<CommentMark> commentMarks(const SeriesPoints &points)
{
    QList<CommentMark> marks;
    for (auto it = points.comments.cbegin(); it != points.comments.cend(); ++it) {
        // A comment is matched to its point by the exact x. One without such a point, for instance
        // where the input was NULL, gets no mark because there is no y to put it at.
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

qint64 ChartView::load(const QList<int> &devices, const TimeRange &range, const PlotWindow &window)
{
    ++loadCount_;
    // Filled aside and moved in after the last read, so a read that throws leaves the previous
    // points, range and window together. The new devices also start with empty column caches.
    std::map<int, Device> loaded;
    qint64 rows = 0;
    for (int id : devices) {
        DeviceValues values = data_.loadView(id, range, window);
        rows += values.rowCount;
        Device &device = loaded[id];
        device.reduced = values.reduced;
        device.grid = values.grid;
        for (int n = 0; n < 8; ++n)
            device.inputs[n] = std::move(values.inputs[n]);
    }
    devices_ = std::move(loaded);
    range_ = range;
    window_ = window;
    const std::optional<ShownPart> shown = shownPart(range, window.lower, window.upper);
    shownFrom_ = shown ? shown->lower : 0;
    // 0 and -1 form an empty interval: no x counts as shown.
    shownTo_ = shown ? shown->upper : -1;
    return rows;
}

bool ChartView::covers(const TimeRange &range, const PlotWindow &window) const
{
    if (devices_.empty() || range != range_)
        return false;
    // The same window suffices even for reduced devices, since their columns were made for it.
    // Another one needs full rows: a part loaded as 100..200 covers 120..150 but not 90..150.
    if (window == window_)
        return true;
    // Every row of a part and its neighbours hold every smaller part with its neighbours.
    const bool anyReduced = std::any_of(devices_.begin(), devices_.end(),
                                        [](const auto &d) { return d.second.reduced; });
    const std::optional<ShownPart> shown = shownPart(range, window.lower, window.upper);
    return !anyReduced && shown && shownFrom_ <= shown->lower && shown->upper <= shownTo_;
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

// Unlike the const overload this creates a missing device, and a tag without an input falls to
// input 1.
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

// The reference is good until a later call empties the cache, so a caller must finish with one
// column before asking for the next.
const std::array<SeriesPoints, 8> &ChartView::rowsOfColumn(int deviceId, Device &device, int column)
{
    const auto cached = device.columnRows.find(column);
    if (cached != device.columnRows.end())
        return cached->second;
    constexpr size_t keptColumns = 64;
    if (device.columnRows.size() >= keptColumns)
        device.columnRows.clear();
    // A column at an end of the part shown keeps to it.
    const qint64 startMs =
        std::max(device.grid.columnStartMs(column), qint64(std::ceil(shownFrom_ * 1000)));
    const qint64 endMs =
        std::min(device.grid.columnEndMs(column), qint64(std::floor(shownTo_ * 1000)));
    // The wall clock of a column over a daylight-saving change may run backwards: read from
    // the earlier to the later reading under either offset, and keep the column's own rows.
    const qint64 before = qint64(QDateTime::fromMSecsSinceEpoch(startMs).offsetFromUtc()) * 1000;
    // If the offset falls from +2 h to +1 h at 01:00 UTC, a column from 00:30 to 01:30 UTC reads
    // 02:30 at both ends. Taking the smaller offset for the start and the larger for the end reads
    // 01:30 to 03:30, and the loop below drops the surplus rows.
    const qint64 after = qint64(QDateTime::fromMSecsSinceEpoch(endMs).offsetFromUtc()) * 1000;
    const DeviceValues rows =
        data_.loadValues(deviceId, {LocalClock::wallTime(startMs + std::min(before, after)),
                                    LocalClock::wallTime(endMs + std::max(before, after))});
    std::array<SeriesPoints, 8> kept;
    for (int n = 0; n < 8; ++n) {
        const SeriesPoints &read = rows.inputs[n];
        for (int i = 0; i < read.x.size(); ++i) {
            const bool shown = read.x[i] >= shownFrom_ && read.x[i] <= shownTo_;
            if (shown && device.grid.columnOf(std::llround(read.x[i] * 1000)) == column) {
                kept[size_t(n)].x.append(read.x[i]);
                kept[size_t(n)].y.append(read.y[i]);
            }
        }
    }
    return device.columnRows[column] = std::move(kept);
}

// Gives the index of a drawn point that stands for a stored row, or nothing when its column holds
// no row with that value. A summary point may carry a row's value at another instant; it is then
// moved to the first such row. Indices held from before the call can be stale, so callers go on
// with the returned one.
std::optional<int> ChartView::rowPoint(int tag, int index)
{
    const int input = tagInput(tag);
    const auto found = devices_.find(tagDevice(tag));
    if (input == 0 || found == devices_.end())
        return std::nullopt;
    Device &device = found->second;
    SeriesPoints &points = device.inputs[input - 1];
    if (index < 0 || index >= points.x.size())
        return std::nullopt;
    const double x = points.x[index];
    const double y = points.y[index];
    // Every row, and the rows next to the part shown, are rows.
    if (!device.reduced || x < shownFrom_ || x > shownTo_)
        return index;
    const int column = device.grid.columnOf(std::llround(x * 1000));
    const SeriesPoints &rows = rowsOfColumn(found->first, device, column)[size_t(input - 1)];
    for (int i = 0; i < rows.x.size(); ++i)
        if (rows.x[i] == x && rows.y[i] == y)
            return index;
    const auto row = std::find(rows.y.cbegin(), rows.y.cend(), y);
    if (row == rows.y.cend())
        return std::nullopt;
    const double at = rows.x[int(row - rows.y.cbegin())];
    // Drawn at its own instant, still in its column: the column draws as before.
    points.x.remove(index);
    points.y.remove(index);
    // Searched after the removal, so the index fits the shortened series: moving the first of 10,
    // 20, 30 to 25 leaves 20, 30 and inserts at 1.
    const auto begin = points.x.cbegin();
    int to = int(std::lower_bound(begin, points.x.cend(), at) - begin);
    for (int i = to; i < points.x.size() && points.x[i] == at; ++i)
        if (points.y[i] == y)
            return i; // the row is drawn already
    points.x.insert(to, at);
    points.y.insert(to, y);
    return to;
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
    // The nearest drawn points outside the column, -1 or the size when there is none. They tell
    // which neighbouring columns have a value for this input.
    const int before = int(std::lower_bound(begin, points.x.cend(), startOf(column)) - begin) - 1;
    const int after = int(std::upper_bound(begin, points.x.cend(), endOf(column)) - begin);
    std::vector<int> columns{column};
    if (before >= 0)
        columns.push_back(columnOf(points.x[before]));
    if (after < points.x.size())
        columns.push_back(columnOf(points.x[after]));
    // A copy, so that asking for a value leaves the drawn points as they are.
    SeriesPoints exact{points.x, points.y, {}};
    for (int c : columns) {
        const SeriesPoints &rows = rowsOfColumn(found->first, device, c)[size_t(input - 1)];
        const auto from = exact.x.cbegin();
        // Swaps the column's points i0 up to i1 for its rows: with 1, 2, 3, 9 and a column over
        // 2..3 holding rows 2, 2.4, 3, the result is 1, 2, 2.4, 3, 9. The bounds are searched anew
        // each round because the previous swap shifted the indices.
        const int i0 = int(std::lower_bound(from, exact.x.cend(), startOf(c)) - from);
        const int i1 = int(std::upper_bound(from, exact.x.cend(), endOf(c)) - from);
        exact.x = exact.x.mid(0, i0) + rows.x + exact.x.mid(i1);
        exact.y = exact.y.mid(0, i0) + rows.y + exact.y.mid(i1);
    }
    const auto [first, last] = shownIndices(exact, lower, upper);
    return InterpolateSeriesValue(exact.x, exact.y, first, x, last);
}

} // namespace desktop::charts
