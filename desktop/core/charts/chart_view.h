#pragma once

#include "desktop/core/charts/chart_data.h"

#include <QList>
#include <array>
#include <map>
#include <optional>

// What the chart holds of the stored values: per device the points of the range on the screen,
// every row where the screen can show them and per pixel column where it cannot, and the value
// under the cursor as every row gives it.
namespace desktop::charts {

class ChartView
{
public:
    explicit ChartView(ChartData &data);

    // Loads the devices' points for the range as the plot's window shows it; failures are
    // fb::Error. Returns the rows of the part shown of all devices together.
    qint64 load(const QList<int> &devices, const TimeRange &range, const PlotWindow &window);
    qint64 load(const QList<int> &devices, const TimeRange &range, int columns)
    {
        return load(devices, range, wholeRange(range, columns));
    }
    // Whether what is loaded draws the range in that window as every row of it would.
    bool covers(const TimeRange &range, const PlotWindow &window) const;
    bool covers(const TimeRange &range, int columns) const
    {
        return covers(range, wholeRange(range, columns));
    }
    const TimeRange &range() const { return range_; }
    const PlotWindow &window() const { return window_; }
    // Ranges read so far, for the tests and the bench.
    int loadCount() const { return loadCount_; }

    // The points of input tag (VERIDANE_ID x 10 + input); empty when not loaded.
    const SeriesPoints &points(int tag) const;
    SeriesPoints &points(int tag);
    bool isReduced(int deviceId) const;
    // Point index of the input as a stored row: in a view per pixel column an extreme drawn
    // for its column moves to the instant of the first row of the column with that value.
    // Nothing when no row stands there. Failures are fb::Error.
    std::optional<int> rowPoint(int tag, int index);

    // The value of the input at x (chart seconds) by linear interpolation over the points shown
    // from lower to upper, exact as with every row: in a reduced view over the rows of the
    // column under x and of the nearest columns with a value on either side, read when the
    // cursor first needs them. Failures are fb::Error.
    double valueAt(int tag, double x, double lower, double upper);

private:
    struct Device
    {
        bool reduced = false;
        ColumnGrid grid;
        SeriesPoints inputs[8];
        // Rows of columns of a reduced view, for the cursor.
        std::map<int, std::array<SeriesPoints, 8>> columnRows;
    };
    const SeriesPoints *find(int tag) const;
    const std::array<SeriesPoints, 8> &rowsOfColumn(int deviceId, Device &device, int column);

    ChartData &data_;
    std::map<int, Device> devices_;
    TimeRange range_;
    PlotWindow window_;
    // The part of the range shown, in chart seconds: rows outside it are not the view's own.
    double shownFrom_ = 0;
    double shownTo_ = -1;
    int loadCount_ = 0;
};

// Index range of the points from lower to upper: first displayed .. last visible.
std::pair<int, int> shownIndices(const SeriesPoints &points, double lower, double upper);

// A comment drawn over its point.
struct CommentMark
{
    double x = 0;
    double y = 0;
    QString text;
    bool operator==(const CommentMark &) const = default;
};
// The non-empty comments that sit on a point of the series, in time order.
QList<CommentMark> commentMarks(const SeriesPoints &points);

} // namespace desktop::charts
