#pragma once

#include <QDateTime>
#include <QString>

namespace desktop {

// "%d d, HH:mm:ss" from begin to end, both taken as wall-clock readings: a daylight-saving
// change inside the event does not shift the result. A negative span keeps its sign in front.
QString EventDuration(const QDateTime &begin, const QDateTime &end);

// The wall-clock reading of a time stamp, as stored in the database columns.
QDateTime WallClock(const QDateTime &when);

} // namespace desktop
