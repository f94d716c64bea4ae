#include "desktop/core/charts/chart_math.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace desktop::charts {

double InterpolateSeriesValue(const QVector<double> &xs, const QVector<double> &ys, int first,
                              double x, int last)
{
    const int count = int(std::min(xs.size(), ys.size()));
    if (count < 2 || !std::isfinite(x))
        return 0;
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, 0, count - 1);
    int g = last + 1;
    for (int i = std::max(first, 1); i <= last; ++i) {
        if (x < xs[i]) {
            g = i;
            break;
        }
    }
    g = std::clamp(g, 1, count - 1);
    const double dx = xs[g] - xs[g - 1];
    if (dx == 0)
        return 0;
    const double dy = ys[g] - ys[g - 1];
    const double result = (x - xs[g - 1]) * dy / dx + ys[g - 1];
    return std::isfinite(result) ? result : 0;
}

AxisRange resetAxisRange(AxisRange current)
{
    // Setting both ends to 0 needs no order here: the result is the same either way.
    Q_UNUSED(current);
    return {};
}

AxisRange fixAxisRange(AxisRange current, double inputMin, double inputMax)
{
    const auto setMax = [&current](double value) {
        if (value < current.min)
            return false;
        current.max = value;
        return true;
    };
    const auto setMin = [&current](double value) {
        if (value > current.max)
            return false;
        current.min = value;
        return true;
    };
    if (inputMin < inputMax) {
        if (setMax(inputMax))
            setMin(inputMin);
    } else if (setMin(inputMin)) {
        setMax(inputMax);
    }
    return current;
}

bool inputFixesAxis(double inputMin, double inputMax)
{
    return inputMin != 0 || inputMax > 0;
}

namespace {

// Paging counts in wall-clock time, as the range fields show it: a day is a day also when a
// daylight-saving change makes it 23 or 25 hours long.
qint64 wallClockMs(const QDateTime &time)
{
    return QDateTime(time.date(), time.time(), Qt::UTC).toMSecsSinceEpoch();
}

QDateTime shiftedWallClock(const QDateTime &time, qint64 ms)
{
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallClockMs(time) + ms, Qt::UTC);
    // The same kind of time as the field's.
    if (time.timeSpec() == Qt::TimeZone)
        return QDateTime(wall.date(), wall.time(), time.timeZone());
    return QDateTime(wall.date(), wall.time(), time.timeSpec(), time.offsetFromUtc());
}

TimeRange shiftedRange(const TimeRange &range, int direction)
{
    const qint64 span = wallClockMs(range.to) - wallClockMs(range.from) + 1000;
    return {shiftedWallClock(range.from, direction * span),
            shiftedWallClock(range.to, direction * span)};
}

} // namespace

TimeRange pageLeft(const TimeRange &range)
{
    return shiftedRange(range, -1);
}

TimeRange pageRight(const TimeRange &range)
{
    return shiftedRange(range, 1);
}

TimeRange initialRange(const QDateTime &now)
{
    const QDate today = now.date();
    return {QDateTime(today.addDays(-3), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))};
}

namespace {

// The day presets go back calendar days: across a daylight-saving change a day is the same
// time of the day before, 23 or 25 hours back. The shorter ones count elapsed time.
struct Preset
{
    const char *text;
    int seconds;
    int days = 0;
};

constexpr Preset presets[] = {
    {QT_TRANSLATE_NOOP("Charts", "48 h"), 0, 2},
    {QT_TRANSLATE_NOOP("Charts", "24 h"), 0, 1},
    {QT_TRANSLATE_NOOP("Charts", "12 h"), 12 * 3600},
    {QT_TRANSLATE_NOOP("Charts", "6 h"), 6 * 3600},
    {QT_TRANSLATE_NOOP("Charts", "3 h"), 3 * 3600},
    {QT_TRANSLATE_NOOP("Charts", "1 h"), 3600},
    {QT_TRANSLATE_NOOP("Charts", "30 Min."), 30 * 60},
    {QT_TRANSLATE_NOOP("Charts", "15 Min."), 15 * 60},
};

} // namespace

QStringList rangePresetTexts()
{
    QStringList texts;
    for (const Preset &preset : presets)
        texts << QCoreApplication::translate("Charts", preset.text);
    return texts;
}

TimeRange presetRange(int index, const QDateTime &now)
{
    if (index < 0 || index >= int(std::size(presets)))
        index = 0;
    const Preset &preset = presets[index];
    if (preset.days > 0)
        return {now.addDays(-preset.days), now};
    return {now.addSecs(-preset.seconds), now};
}

int refreshIntervalMs(double minutes)
{
    return int(std::max(minutes, 0.1) * 60000.0);
}

} // namespace desktop::charts
