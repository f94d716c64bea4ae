/*
 * Turns date-times into display text, places axis ticks on the local clock and converts wall ms to
 * epoch ms. The conversion rests on a one-day cache: learnDay stores the offsets at a day's two
 * midnights and the wall time where the second takes over, and toEpochMs relearns when the day
 * differs. segments walks its days through the same cache and leaves the last one learned.
 * Converting therefore changes the LocalClock, and threads must not share one without locking.
 */
#include "desktop/core/charts/chart_time.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace desktop::charts {

namespace {

constexpr qint64 dayMs = 86'400'000;

// Rounds toward minus infinity, where plain division rounds toward zero: wall ms -1 gives day -1,
// so times before 1970 land in their own day.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

QDateTime localTime(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace

QString dateTimeFormat(const QLocale &locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // "yy" alone becomes "yyyy"; a "yyyy" stays.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    date.replace(shortYear, QStringLiteral("yyyy"));
    QString time = locale.timeFormat(QLocale::LongFormat);
    // Takes the zone letters with the blanks and brackets around them: "HH:mm:ss (t)" becomes
    // "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?"));
    time.remove(zone);
    return date + QLatin1Char(' ') + time.trimmed();
}

QString dateTimeText(const QDateTime &time, const QLocale &locale)
{
    return locale.toString(time, dateTimeFormat(locale));
}

QVector<double> localTicks(double lower, double upper, double stepSeconds)
{
    QVector<double> ticks;
    if (!(upper > lower) || !std::isfinite(lower) || !std::isfinite(upper) || stepSeconds < 1)
        return ticks;
    const qint64 step = std::llround(stepSeconds);
    constexpr int maxTicks = 10'000;
    const QDate first = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(lower * 1000))).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(upper * 1000))).date();
    // Close to a clock change two wall times can give the same or an earlier instant; such a tick
    // is dropped, which keeps the ticks strictly ascending.
    const auto add = [&](const QDateTime &t) {
        const double x = double(t.toMSecsSinceEpoch()) / 1000.0;
        if (x >= lower && x <= upper && (ticks.isEmpty() || x > ticks.last()))
            ticks << x;
    };
    if (step >= 86'400) {
        // Whole days, counted from a fixed day so that paging keeps the same days.
        const qint64 days = std::max<qint64>(1, std::llround(double(step) / 86'400.0));
        for (QDate d = first; d <= last && ticks.size() < maxTicks; d = d.addDays(1))
            if (d.toJulianDay() % days == 0)
                add(localTime(d, QTime(0, 0)));
        return ticks;
    }
    // Counting restarts at each midnight: a step of 7 h gives 0, 7, 14 and 21 h, then 0 h again.
    for (QDate d = first; d <= last && ticks.size() < maxTicks; d = d.addDays(1))
        for (qint64 s = 0; s < 86'400 && ticks.size() < maxTicks; s += step)
            add(localTime(d, QTime::fromMSecsSinceStartOfDay(int(s * 1000))));
    return ticks;
}

qint64 LocalClock::wallMsOf(const QDateTime &time)
{
    return wallMsOf(time.date(), time.time());
}

qint64 LocalClock::wallMsOf(QDate date, QTime time)
{
    return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * dayMs +
           time.msecsSinceStartOfDay();
}

QDateTime LocalClock::wallTime(qint64 wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC);
}

void LocalClock::learnDay(qint64 day)
{
    day_ = day;
    const QDate date = QDate(1970, 1, 1).addDays(day);
    const QDateTime start = localTime(date, QTime(0, 0));
    const QDateTime next = localTime(date.addDays(1), QTime(0, 0));
    offsetBefore_ = qint64(start.offsetFromUtc()) * 1000;
    offsetAfter_ = qint64(next.offsetFromUtc()) * 1000;
    changeWallMs_ = std::numeric_limits<qint64>::max();
    if (offsetBefore_ == offsetAfter_)
        return;
    // The first second of the new offset, between the two midnights.
    qint64 low = start.toMSecsSinceEpoch() / 1000;
    qint64 high = next.toMSecsSinceEpoch() / 1000;
    // high stays on a second that has the new offset, beginning with the next midnight. The
    // bisection relies on at most one change within the day.
    while (low < high) {
        const qint64 mid = low + (high - low) / 2;
        if (qint64(QDateTime::fromSecsSinceEpoch(mid).offsetFromUtc()) * 1000 == offsetAfter_)
            high = mid;
        else
            low = mid + 1;
    }
    // For a change at 01:00 UTC, going from +1 h to +2 h gives wall time 03:00; going from +2 h to
    // +1 h gives 02:00, so 02:30 then takes the later offset.
    changeWallMs_ = low * 1000 + offsetAfter_;
}

qint64 LocalClock::toEpochMs(qint64 wallMs)
{
    const qint64 day = floorDiv(wallMs, dayMs);
    if (day != day_)
        learnDay(day);
    return wallMs - (wallMs < changeWallMs_ ? offsetBefore_ : offsetAfter_);
}

std::vector<ClockSegment> LocalClock::segments(qint64 fromWallMs, qint64 toWallMs)
{
    std::vector<ClockSegment> result;
    if (toWallMs < fromWallMs)
        return result;
    const auto add = [&result](qint64 from, qint64 to, qint64 offset) {
        if (from >= to)
            return;
        if (!result.empty() && result.back().offsetMs == offset && result.back().toWallMs == from)
            result.back().toWallMs = to;
        else
            result.push_back({from, to, offset});
    };
    const qint64 end = toWallMs + 1;
    for (qint64 day = floorDiv(fromWallMs, dayMs); day * dayMs < end; ++day) {
        learnDay(day);
        const qint64 from = std::max(fromWallMs, day * dayMs);
        const qint64 to = std::min(end, (day + 1) * dayMs);
        // Without a change this clamps to the end of the day's part, and the second stretch is
        // empty and skipped. A change at 03:00 splits a full day into 0-3 h and 3-24 h.
        const qint64 change = std::clamp(changeWallMs_, from, to);
        add(from, change, offsetBefore_);
        add(change, to, offsetAfter_);
    }
    return result;
}

} // namespace desktop::charts
