#pragma once

#include "desktop/core/charts/chart_math.h"
#include "desktop/core/charts/column_points.h"
#include "platform/firebird/database.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>
#include <vector>

// What the chart draws, read from the database: the inputs to chart, the stored values of a
// device over a range, the come and go events as bars, and the comments on stored values.
namespace desktop::charts {

// A line series is addressed by VERIDANE_ID x 10 + input (1..8).
int seriesTag(int deviceId, int input);
int tagDevice(int tag);
int tagInput(int tag); // 0 when the tag names no input 1..8

// An active input of an active device.
struct ChartInput
{
    int deviceId = 0;
    QString deviceName;
    int input = 0;
    QString inputName;
    QString units;
    QColor colour;
    bool axisLeft = true;
    double axisMin = 0;
    double axisMax = 0;

    int tag() const { return seriesTag(deviceId, input); }
    // "Becken, Temperatur"
    QString title() const;
    // "A2E3"
    QString shortText() const;
    // "Becken : Eingang 3, pH"
    QString longText() const;
};

// Stored colours are in the database's blue-green-red byte order.
QColor colourFromStored(qint32 stored);

// The stored values of one device: inputs 1..8 at index 0..7. Rows where an input is NULL
// are left out of its points; comments are kept only where there are some.
struct DeviceValues
{
    int deviceId = 0;
    qint64 rowCount = 0;
    // Per column of the grid rather than every row.
    bool reduced = false;
    ColumnGrid grid;
    SeriesPoints inputs[8];
};

// A come and go event as a bar.
struct EventBar
{
    int row = 0; // 1 for the first (device, input) group
    QDateTime start;
    QDateTime end;
    QString label;
    QColor colour;
    int type = 0;
};

// The kind's text and colour of LOGGING_SENSOR.TYP.
QString eventTypeText(int type);
QColor eventTypeColour(int type);

// One LOGGING_SENSOR row joined with its device and input names.
struct EventRow
{
    int deviceId = 0;
    QString deviceName;
    int input = 0;
    QString inputName; // empty for input 0 or an unknown input
    int type = 0;
    QDateTime kommt;
    QDateTime geht; // invalid when NULL
};

// Bars of rows in their query order: start = later of KOMMT and from, end = GEHT, now while
// the event is open, to when GEHT lies after it.
QList<EventBar> buildEventBars(const QList<EventRow> &rows, const TimeRange &range,
                               const QDateTime &now);
// The event axis: 0..20 with at most 19 rows, otherwise scaled to the data (nullopt).
std::optional<AxisRange> eventAxisRange(const QList<EventBar> &bars);

// x of the chart (seconds since the epoch) and back, exact to the millisecond.
double chartX(const QDateTime &time);
QDateTime timeOfChartX(double x);

// The plot's time axis: from lower to upper (chart seconds) at that many pixel columns.
struct PlotWindow
{
    double lower = 0;
    double upper = 0;
    int columns = 1;
    bool operator==(const PlotWindow &) const = default;
};
// The plot showing the whole range.
PlotWindow wholeRange(const TimeRange &range, int columns);

// The part of the range that the time axis shows from lower to upper (chart seconds): its ends
// on the axis and as times, kept exact where the range's own ends are shown.
struct ShownPart
{
    double lower = 0;
    double upper = 0;
    TimeRange range;
};
// Nothing when none of the range is shown.
std::optional<ShownPart> shownPart(const TimeRange &range, double lower, double upper);

// Reads for the chart. Each read runs in a read-only read-committed transaction of its own,
// so that a refresh sees rows stored since the last one. Failures are fb::Error.
class ChartData
{
public:
    explicit ChartData(fb::Database &database);

    QList<ChartInput> loadInputs();
    // Every row of the range.
    DeviceValues loadValues(int deviceId, const TimeRange &range);
    // What the plot shows of the range in its window: every row of the part shown when there
    // are at most rowsPerColumnInFull per pixel column, else per column the first and last row
    // and the extremes of each input, with every commented row. Each input also gets the
    // nearest row of the range with a value on either side of the part shown, so that its line
    // runs into and out of the plot as with every row.
    DeviceValues loadView(int deviceId, const TimeRange &range, const PlotWindow &window);
    DeviceValues loadView(int deviceId, const TimeRange &range, int columns)
    {
        return loadView(deviceId, range, wholeRange(range, columns));
    }
    QList<EventRow> loadEvents(const TimeRange &range);

    // The comment of input n at the instant, when the row exists (an empty text for NULL).
    std::optional<QString> comment(int deviceId, int input, const QDateTime &at);
    // Stores the text (NULL for an empty one) in its own committed transaction; false when
    // no row of that device and instant exists. Texts longer than 100 characters are refused.
    bool setComment(int deviceId, int input, const QDateTime &at, const QString &text);

private:
    DeviceValues loadColumns(int deviceId, const TimeRange &shown, const ColumnGrid &grid);
    // Adds the rows of the range next to the part shown.
    void addNeighbours(DeviceValues &values, const TimeRange &range, const TimeRange &shown);

    fb::Database &database_;
    // Attachments of their own for the parts of a long range, kept from one read to the next;
    // each is used by one thread at a time.
    std::vector<fb::Database> parts_;
};

constexpr int maxCommentLength = 100;
constexpr int rowsPerColumnInFull = 4;

} // namespace desktop::charts
