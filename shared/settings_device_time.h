#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>

// Dates and times as the settings image holds them: the device date `Datum` is a Modified
// Julian Day number (day 0 = 17 November 1858), times of day and durations are seconds.
namespace SettingsVeridaneV26_V27I {

constexpr int SecondsPerDay = 86400;

QDate DateOfModifiedJulianDay(qint64 day);
qint64 ModifiedJulianDay(QDate date);

// The device clock: the date of Modified Julian Day `datum` plus `uhrzeit` / 86400 days, to the
// millisecond. A wall-clock value of the device, held in UTC so that no time-zone rule shifts
// it. Nothing for a value that is not a finite number or lies outside the calendar.
std::optional<QDateTime> DeviceDateTime(float datum, float uhrzeit);

// Seconds as a fraction of one day (43200 -> 0.5), the form the editor shows times in;
// a Single that holds no number (NaN, infinity) counts as 0.
double SecondsToDayFraction(float seconds);

// A fraction of one day as a Single number of seconds, rounded to the nearest Single.
float DayFractionToSeconds(double fraction);

} // namespace SettingsVeridaneV26_V27I
