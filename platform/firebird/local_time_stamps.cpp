#include "platform/firebird/local_time_stamps.h"

#include <algorithm>
#include <limits>

namespace fb {

namespace {

constexpr qint64 msPerDay = 86400000;
constexpr qint64 julianDayOfEpoch = 2440588;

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

void LocalTimeStamps::cover(qint64 wall)
{
    if (!periods_.empty() && wall - msPerDay >= coveredFrom_ && wall + msPerDay < coveredTo_)
        return;
    // The wall clock's year and a few days on either side.
    const int year = QDateTime::fromMSecsSinceEpoch(wall, Qt::UTC).date().year();
    qint64 from = startOfYearMs(year) - 3 * msPerDay;
    qint64 to = startOfYearMs(year + 1) + 3 * msPerDay;
    if (!periods_.empty()) {
        from = std::min(from, coveredFrom_);
        to = std::max(to, coveredTo_);
    }
    periods_.clear();
    periods_.push_back({from, zone_.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(from, Qt::UTC))});
    // Asked a month at a time (a day overlapping at each end): Qt leaves out the changes after
    // the end of a zone file's table (those of its closing rule) when one request reaches across
    // that end.
    for (QDate month = QDateTime::fromMSecsSinceEpoch(from, Qt::UTC).date();
         wallMs(month, QTime(0, 0)) < to; month = month.addMonths(1)) {
        const qint64 monthEnd = std::min(to, wallMs(month.addMonths(1), QTime(0, 0)));
        for (const QTimeZone::OffsetData &change :
             zone_.transitions(QDateTime(month.addDays(-1), QTime(0, 0), Qt::UTC),
                               QDateTime::fromMSecsSinceEpoch(monthEnd, Qt::UTC))) {
            const qint64 at = change.atUtc.toMSecsSinceEpoch();
            if (at > periods_.back().startMs &&
                change.offsetFromUtc != periods_.back().offsetSeconds)
                periods_.push_back({at, change.offsetFromUtc});
        }
    }
    coveredFrom_ = from;
    coveredTo_ = to;
}

QDateTime LocalTimeStamps::toDateTime(QDate date, QTime time)
{
    if (!usable_ || !date.isValid() || !time.isValid())
        return QDateTime(date, time);
    const qint64 wall = wallMs(date, time);
    cover(wall);
    // Every zone's offset is well under a day, so only periods near the wall clock can hold it.
    const auto byStart = [](qint64 ms, const Period &p) {
        return ms < p.startMs;
    };
    // cover() leaves a day before the wall clock, so the first period starts no later.
    const auto first =
        std::upper_bound(periods_.begin(), periods_.end(), wall - msPerDay, byStart) - 1;
    const auto last = std::upper_bound(first, periods_.end(), wall + msPerDay, byStart);
    const auto endOf = [this](auto period) {
        return period + 1 == periods_.end() ? std::numeric_limits<qint64>::max()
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
