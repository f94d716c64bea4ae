/*
 * Cuts a time span into pixel columns and turns per-column summaries into the points a chart
 * draws. The column lookup and the column bounds mirror each other, so a change to the rounding of
 * one must be matched in the other. Parts of one column are folded together in time order; each
 * column then gives up to four points, and the commented rows are merged in by x.
 */
#include "desktop/core/charts/column_points.h"

#include <algorithm>
#include <cmath>

namespace desktop::charts {

qint64 ColumnGrid::spanMs() const
{
    // At least 1, so that an empty or reversed range does not make columnOf divide by zero.
    return std::max<qint64>(1, toMs - fromMs);
}

int ColumnGrid::columnOf(qint64 epochMs) const
{
    const qint64 offset = std::clamp<qint64>(epochMs - fromMs, 0, spanMs());
    // 128-bit: a century in milliseconds times a wide screen overflows 64 bits.
    return int((__int128(offset) * columns) / spanMs());
}

qint64 ColumnGrid::columnStartMs(int c) const
{
    // Rounds up because columnOf rounds down: with 0 to 1000 ms in 3 columns, column 1 starts at
    // 334, and 333 still falls in column 0.
    return fromMs + qint64((__int128(c) * spanMs() + columns - 1) / columns);
}

qint64 ColumnGrid::columnEndMs(int c) const
{
    return c >= columns ? std::max(toMs, fromMs) : columnStartMs(c + 1) - 1;
}

namespace {

std::optional<double> lower(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

std::optional<double> higher(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b)
        return a ? a : b;
    return std::max(*a, *b);
}

} // namespace

void mergeSummary(ColumnSummary &summary, const ColumnSummary &later)
{
    if (!summary.first) {
        summary.firstX = later.firstX;
        summary.first = later.first;
    }
    if (later.last) {
        summary.lastX = later.lastX;
        summary.last = later.last;
    }
    summary.min = lower(summary.min, later.min);
    summary.max = higher(summary.max, later.max);
}

SeriesPoints columnPoints(const QVector<ColumnSummary> &columns, const SeriesPoints &commented)
{
    QVector<std::pair<double, double>> points;
    points.reserve(columns.size() * 4 + commented.x.size());
    for (const ColumnSummary &c : columns) {
        if (!c.min || !c.max)
            continue; // the input has no value in this column
        // Drops a repeat of the previous point, so a column with a single row yields one point
        // instead of four.
        const auto add = [&points](double x, double y) {
            if (points.isEmpty() || points.last() != std::pair{x, y})
                points.append({x, y});
        };
        if (c.first)
            add(c.firstX, *c.first);
        // The extremes between first and last, in the order that draws the shorter way.
        const double from = c.first.value_or(*c.min);
        const double to = c.last.value_or(*c.max);
        // With first 2, last 8, min 1 and max 9, low first costs 1 + 1 and high first 7 + 7, so
        // the low is drawn first.
        const bool lowFirst = std::abs(from - *c.min) + std::abs(*c.max - to) <=
                              std::abs(from - *c.max) + std::abs(*c.min - to);
        // The summary holds no instants for the extremes, so they go at one and two thirds of the
        // way from first to last.
        const double step = (c.lastX - c.firstX) / 3;
        const double a = lowFirst ? *c.min : *c.max;
        const double b = lowFirst ? *c.max : *c.min;
        add(c.firstX + step, a);
        add(c.firstX + 2 * step, b);
        if (c.last)
            add(c.lastX, *c.last);
    }
    // The commented rows are real rows: each goes in once, in time order.
    for (int i = 0; i < commented.x.size(); ++i) {
        const std::pair point{commented.x[i], commented.y[i]};
        // The search needs the points in ascending x, and runs anew for each row because an
        // insertion invalidates the iterators.
        const auto at =
            std::lower_bound(points.begin(), points.end(), point,
                             [](const auto &p, const auto &q) { return p.first < q.first; });
        bool present = false;
        for (auto it = at; it != points.end() && it->first == point.first; ++it)
            present = present || it->second == point.second;
        if (!present)
            points.insert(at, point);
    }
    SeriesPoints result;
    result.x.reserve(points.size());
    result.y.reserve(points.size());
    for (const auto &[x, y] : points) {
        result.x.append(x);
        result.y.append(y);
    }
    result.comments = commented.comments;
    return result;
}

} // namespace desktop::charts
