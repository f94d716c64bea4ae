#pragma once

// Zone-less time stamps (the database's, a device's) as local date-times.

#include <QDateTime>
#include <QTimeZone>
#include <unordered_map>
#include <vector>

namespace fb {

// Gives the same date-time as QDateTime(date, time) in local time (same instant, same wall
// clock, also in the hour a daylight-saving change skips or repeats), but reads the zone's rules
// once: local-time QDateTimes ask the C library per value, which with TZ unset checks
// /etc/localtime on every call and costs more than the whole rest of a row. The results carry
// the system zone, so later conversions and arithmetic need no lookup either.
// One per reader (a result set, an import): it keeps a cache and is not shared between threads.
class LocalTimeStamps
{
public:
    LocalTimeStamps();
    // Moved, never copied: it keeps a pointer into its own cache.
    LocalTimeStamps(const LocalTimeStamps &) = delete;
    LocalTimeStamps &operator=(const LocalTimeStamps &) = delete;
    LocalTimeStamps(LocalTimeStamps &&) = default;
    LocalTimeStamps &operator=(LocalTimeStamps &&) = default;

    QDateTime toDateTime(QDate date, QTime time);

private:
    struct Period
    {
        qint64 startMs; // UTC
        int offsetSeconds;
    };

    using Periods = std::vector<Period>; // ascending
    // The zone's periods of a year and a few days on either side, made at the first need.
    const Periods &periodsOf(int year);
    bool agreesWithLocalTime() const;

    QTimeZone zone_;
    bool usable_ = false;
    std::unordered_map<int, Periods> years_;
    const Periods *lastPeriods_ = nullptr;
    int lastYear_ = 0;
};

} // namespace fb
