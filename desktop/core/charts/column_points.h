#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

// A year of rows is more than the screen can show: per pixel column of the time axis the chart
// needs only what drawing every row would put there.
namespace desktop::charts {

// One input's points: x in seconds since the epoch (the chart's time axis), comments by x.
struct SeriesPoints
{
    QVector<double> x;
    QVector<double> y;
    QMap<double, QString> comments;
};

// The time axis from fromMs to toMs (milliseconds since the epoch) cut into columns of equal
// width, as the chart cuts it into pixels. The instant toMs itself, the axis' right edge, is a
// column of its own (number `columns`), as its pixel lies beyond the last.
struct ColumnGrid
{
    qint64 fromMs = 0;
    qint64 toMs = 0;
    int columns = 1;

    qint64 spanMs() const;
    // The column of an instant, clamped to 0 .. columns.
    int columnOf(qint64 epochMs) const;
    // The first and the last millisecond of column c.
    qint64 columnStartMs(int c) const;
    qint64 columnEndMs(int c) const;
};

// One input in one column as every row draws it: the column's first and last row, its
// lowest and highest value. A value is missing where the input is NULL.
struct ColumnSummary
{
    int column = 0;
    double firstX = 0;
    double lastX = 0;
    std::optional<double> first;
    std::optional<double> last;
    std::optional<double> min;
    std::optional<double> max;
};

// Folds a later part of the same column into a summary.
void mergeSummary(ColumnSummary &summary, const ColumnSummary &later);

// Points that draw as every row does: per column the first and the last row and the extremes
// between them, plus every commented point where it is.
SeriesPoints columnPoints(const QVector<ColumnSummary> &columns, const SeriesPoints &commented);

} // namespace desktop::charts
