#pragma once

#include "shared/service_records.h"

#include <QDateTime>
#include <QString>
#include <QTime>

// Whether a daily mail slot goes out now: once in the minute of `at` (seconds ignored). `sent`
// remembers that it went out in this minute and is cleared in every other minute, so the same
// time sends again the next day. A slot that is off leaves `sent` as it is.
bool dailyMailDue(bool enabled, QTime at, QTime now, bool &sent);

// The value report of a daily mail: per active device, in list order, either its state line or
// its time stamp and the values of its active inputs. Line breaks are CR LF.
QString dailyReport(const TVeridanesList<service::RVeridane> &devices, const QDateTime &now);
