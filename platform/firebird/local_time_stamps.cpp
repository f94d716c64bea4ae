#include "platform/firebird/local_time_stamps.h"

#include <algorithm>
#include <limits>

namespace fb {

namespace {

constexpr qint64 msPerDay = 86400000;
constexpr qint64 julianDayOfEpoch = 2440588;
constexpr int firstYear = 1900;
constexpr int lastYear = 2500;

// Wall-clock milliseconds counted as if the wall clock were UTC.
qint64 wallMs(QDate date, QTime time)
{
    return (date.toJulianDay() - julianDayOfEpoch) * msPerDay + time.msecsSinceStartOfDay();
}

qint64 startOfYearMs(int year)
{
    return wallMs(QDate(year, 1, 1), QTime(0, 0));
}

} // namespace

LocalTimeStamps::LocalTimeStamps()
    : zone_(QTimeZone::systemTimeZone())
{
    usable_ = zone_.isValid() && agreesWithLocalTime();
}

// Qt's copy of the zone rules must say what the C library says, or QDateTime's own local time
// stays the reference.
bool LocalTimeStamps::agreesWithLocalTime() const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 samples[] = {now, now + 182 * msPerDay, startOfYearMs(2000)};
    return std::all_of(std::begin(samples), std::end(samples), [this](qint64 at) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
        return zone_.offsetFromUtc(utc) ==
               QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime).offsetFromUtc();
    });
}

const LocalTimeStamps::Periods &LocalTimeStamps::periodsOf(int year)
{
    if (lastPeriods_ && year == lastYear_)
        return *lastPeriods_;
    auto [entry, isNew] = years_.try_emplace(year);
    Periods &periods = entry->second;
    if (isNew) {
        const qint64 from = startOfYearMs(year) - 3 * msPerDay;
        const qint64 to = startOfYearMs(year + 1) + 3 * msPerDay;
        periods.push_back(
            {from, zone_.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(from, Qt::UTC))});
        // Asked a month at a time (a day overlapping at each end): Qt leaves out the changes
        // after the end of a zone file's table (those of its closing rule) when one request
        // reaches across that end.
        for (QDate month = QDateTime::fromMSecsSinceEpoch(from, Qt::UTC).date();
             wallMs(month, QTime(0, 0)) < to; month = month.addMonths(1)) {
            const qint64 monthEnd = std::min(to, wallMs(month.addMonths(1), QTime(0, 0)));
            for (const QTimeZone::OffsetData &change :
                 zone_.transitions(QDateTime(month.addDays(-1), QTime(0, 0), Qt::UTC),
                                   QDateTime::fromMSecsSinceEpoch(monthEnd, Qt::UTC))) {
                const qint64 at = change.atUtc.toMSecsSinceEpoch();
                if (at > periods.back().startMs &&
                    change.offsetFromUtc != periods.back().offsetSeconds)
                    periods.push_back({at, change.offsetFromUtc});
            }
        }
    }
    lastYear_ = year;
    lastPeriods_ = &periods;
    return periods;
}

QDateTime LocalTimeStamps::toDateTime(QDate date, QTime time)
{
    // Years of stored values; far outside them Qt's zone rules can take very long to answer.
    if (!usable_ || !date.isValid() || !time.isValid() || date.year() < firstYear ||
        date.year() > lastYear)
        return QDateTime(date, time);
    const qint64 wall = wallMs(date, time);
    const Periods &periods = periodsOf(date.year());
    // Every zone's offset is well under a day, so only periods near the wall clock can hold it.
    const auto byStart = [](qint64 ms, const Period &p) {
        return ms < p.startMs;
    };
    // The year's periods begin days before the wall clock, so the first one starts no later.
    const auto first =
        std::upper_bound(periods.begin(), periods.end(), wall - msPerDay, byStart) - 1;
    const auto last = std::upper_bound(first, periods.end(), wall + msPerDay, byStart);
    const auto endOf = [&periods](auto period) {
        return period + 1 == periods.end() ? std::numeric_limits<qint64>::max()
                                           : (period + 1)->startMs;
    };
    // A wall clock that occurs twice is its first occurrence, as for QDateTime.
    for (auto p = first; p != last; ++p) {
        const qint64 utc = wall - qint64(p->offsetSeconds) * 1000;
        if (utc < p->startMs || utc >= endOf(p))
            continue;
        // The zone itself has the last word, should the table of changes lack one.
        QDateTime found = QDateTime::fromMSecsSinceEpoch(utc, zone_);
        if (found.offsetFromUtc() == p->offsetSeconds)
            return found;
        break;
    }
    // A wall clock that a change skips: QDateTime's own answer (an invalid date-time), rare.
    // The same for a table that disagreed with the zone.
    return QDateTime(date, time);
}

} // namespace fb
