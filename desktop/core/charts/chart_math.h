#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The chart's arithmetic without widgets or database: interpolation under the value cursor,
// fixing a value axis to an input's range, paging and the range presets.
namespace desktop::charts {

// Linear interpolation of y at x over the points first..last of (xs, ys), extrapolating along
// the outermost pair beyond either end. 0 when there are fewer than two points or the pair has
// equal x. Indices outside the data are clamped.
double InterpolateSeriesValue(const QVector<double> &xs, const QVector<double> &ys, int first,
                              double x, int last);

// A value axis range as the chart keeps it.
struct AxisRange
{
    double min = 0;
    double max = 0;
    bool operator==(const AxisRange &) const = default;
};

// Sets both ends to 0 so that min never exceeds max on the way.
AxisRange resetAxisRange(AxisRange current);

// Fixes an axis to an input's range: larger end first when min < max, else min first. An end
// that would cross the other one is refused and ends the pair; the axis keeps what was set so far.
AxisRange fixAxisRange(AxisRange current, double inputMin, double inputMax);

// An input fixes its axis when its minimum is not 0 or its maximum is above 0.
bool inputFixesAxis(double inputMin, double inputMax);

// Paging: the span is (to - from) plus one second, both counted in wall-clock time.
struct TimeRange
{
    QDateTime from;
    QDateTime to;
    bool operator==(const TimeRange &) const = default;
};
TimeRange pageLeft(const TimeRange &range);
TimeRange pageRight(const TimeRange &range);

// Initially: midnight three days ago up to 23:59:59 today.
TimeRange initialRange(const QDateTime &now);

// The range presets in their order: "48 h" .. "15 Min.".
QStringList rangePresetTexts();
// The range of preset index i ending at now; the first preset for an index out of range.
TimeRange presetRange(int index, const QDateTime &now);

// Timer interval of the automatic refresh: minutes x 60000, fraction cut off, at least 0.1 min.
int refreshIntervalMs(double minutes);

} // namespace desktop::charts
