#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>
#include <limits>
#include <vector>

// Local time on the chart: how dates and times read, where the time axis puts its ticks, and a
// cheap conversion of stored wall-clock times to the chart's seconds since the epoch.
namespace desktop::charts {

// The locale's short date with a four-digit year and its long time without a time zone: a
// stored time carries no zone, and today's abbreviation would be wrong for half the year.
QString dateTimeFormat(const QLocale &locale = QLocale());
QString dateTimeText(const QDateTime &time, const QLocale &locale = QLocale());

// Ticks of the time axis between lower and upper (seconds since the epoch) at local wall-clock
// multiples of step: a day step puts them at local midnight, an hour step on the local hour.
QVector<double> localTicks(double lower, double upper, double stepSeconds);

// Stored times are local wall-clock times without a zone, here as milliseconds of the wall
// clock counted as if it were UTC ("wall ms"). A stretch of wall clock with one offset to UTC.
struct ClockSegment
{
    qint64 fromWallMs = 0;
    qint64 toWallMs = 0; // exclusive
    qint64 offsetMs = 0; // wall minus epoch
};

// Converts wall ms to milliseconds since the epoch. The zone is asked once per day (and a few
// times more on a day with a daylight-saving change): the offset before the change holds up to
// the wall time at which the new offset begins, so the hour that an autumn change shows twice
// counts as its second, winter, hour.
class LocalClock
{
public:
    qint64 toEpochMs(qint64 wallMs);
    static qint64 wallMsOf(const QDateTime &time);
    static qint64 wallMsOf(QDate date, QTime time);
    // The wall-clock time as a value without zone (UTC), as statement parameters take it.
    static QDateTime wallTime(qint64 wallMs);
    // The stretches of one offset from fromWallMs up to toWallMs (inclusive).
    std::vector<ClockSegment> segments(qint64 fromWallMs, qint64 toWallMs);

private:
    void learnDay(qint64 day);

    qint64 day_ = std::numeric_limits<qint64>::min();
    qint64 offsetBefore_ = 0;
    qint64 offsetAfter_ = 0;
    qint64 changeWallMs_ = std::numeric_limits<qint64>::max();
};

} // namespace desktop::charts
