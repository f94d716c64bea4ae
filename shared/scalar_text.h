#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// Text forms of the numbers and dates that the service and the desktop program exchange. They
// are fixed, whatever the locale of either computer: "." as decimal separator, dates
// "dd.mm.yyyy", times "hh:mm:ss" (24 hours).

// Shortest text that reads back to the value rounded to 15 significant digits: 0.1 gives "0.1",
// 1/3 "0.333333333333333", 25.0 "25". Below 0.00001 and from 1E15 on in exponent form
// ("1.5E-6", "1E15"). Not-a-number and infinities give "NAN", "INF" and "-INF".
QString formatFloat(double value);

// "dd.mm.yyyy hh:mm:ss"; the time is left out when it is exactly midnight.
QString formatDateTime(const QDateTime &value);
// "dd.mm.yyyy hh:mm:ss.zzz", the form of a snapshot time that names a stored row.
QString formatDateTimeWithMilliseconds(const QDateTime &value);

// Whole-text conversions; anything else in the text (blanks, a "," as separator, trailing
// characters) makes them fail. Floats accept an exponent; not-a-number and infinities are refused.
std::optional<qint64> parseInteger(QStringView text);
std::optional<double> parseFloat(QStringView text);
// "dd.mm.yyyy", "dd.mm.yyyy hh:mm", "dd.mm.yyyy hh:mm:ss" or "dd.mm.yyyy hh:mm:ss.zzz" as a local
// date-time; day and month may have one digit.
std::optional<QDateTime> parseDateTime(QStringView text);
