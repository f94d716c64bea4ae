/*
 * Translates between the controller's Single dates and times and Qt dates or day fractions. The
 * arithmetic runs in double, and range checks come before the conversions to integer or float.
 */
#include "shared/settings_device_time.h"

#include <cmath>
#include <limits>

namespace SettingsVeridaneV26_V27I {

namespace {

// Julian Day number (as QDate counts it) of Modified Julian Day 0.
constexpr qint64 JulianDayOfMjdZero = 2400001;

// Far beyond any calendar date, small enough that milliseconds fit a qint64.
constexpr double MaxDays = 1e9;
constexpr double MillisecondsPerDay = 1000.0 * SecondsPerDay;

float toNearestSingle(double value)
{
    constexpr double max = std::numeric_limits<float>::max();
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // Casting a double beyond the float range is undefined in C++, so such values become infinity
    // with their sign kept.
    if (std::abs(value) > max) {
        return std::copysign(std::numeric_limits<float>::infinity(), value);
    }
    return static_cast<float>(value);
}

} // namespace

QDate DateOfModifiedJulianDay(qint64 day)
{
    return QDate::fromJulianDay(day + JulianDayOfMjdZero);
}

qint64 ModifiedJulianDay(QDate date)
{
    return date.toJulianDay() - JulianDayOfMjdZero;
}

std::optional<QDateTime> DeviceDateTime(float datum, float uhrzeit)
{
    // Widened before adding: near day 60000 a float moves in steps of 1/256 day, more than five
    // minutes.
    const double days = double(datum) + double(uhrzeit) / SecondsPerDay;
    if (!std::isfinite(days) || std::abs(days) > MaxDays) {
        return std::nullopt;
    }
    // Rounding down keeps the remainder non-negative: -0.25 becomes day -1 plus 18 hours.
    const double wholeDays = std::floor(days);
    const auto milliseconds =
        static_cast<qint64>(std::llround((days - wholeDays) * MillisecondsPerDay));
    const QDate date = DateOfModifiedJulianDay(static_cast<qint64>(wholeDays));
    if (!date.isValid()) {
        return std::nullopt;
    }
    // Rounding can yield a full 86400000 ms, which QTime cannot hold but addMSecs carries into the
    // next day.
    const QDateTime result = QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(milliseconds);
    if (!result.isValid()) {
        return std::nullopt;
    }
    return result;
}

double SecondsToDayFraction(float seconds)
{
    if (!std::isfinite(seconds)) {
        return 0.0;
    }
    return double(seconds) / SecondsPerDay;
}

float DayFractionToSeconds(double fraction)
{
    return toNearestSingle(fraction * SecondsPerDay);
}

} // namespace SettingsVeridaneV26_V27I
