/*
 * Renders the time between two stamps as signed days and clock time, relabelling both local
 * readings as UTC so that no day is longer or shorter than 24 hours.
 */
#include "desktop/core/options/event_duration.h"

namespace desktop {

QDateTime WallClock(const QDateTime &when)
{
    return QDateTime(when.date(), when.time(), Qt::UTC);
}

QString EventDuration(const QDateTime &begin, const QDateTime &end)
{
    const qint64 span = WallClock(begin).secsTo(WallClock(end));
    const qint64 seconds = span < 0 ? -span : span;
    constexpr qint64 day = 24 * 3600;
    const qint64 rest = seconds % day;
    // A span of -90061 seconds gives "-1 d, 01:01:01".
    return QStringLiteral("%1%2 d, %3:%4:%5")
        .arg(span < 0 ? QStringLiteral("-") : QString())
        .arg(seconds / day)
        .arg(rest / 3600, 2, 10, QLatin1Char('0'))
        .arg(rest % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

} // namespace desktop
