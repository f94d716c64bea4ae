#pragma once

#include <QDateTime>
#include <QStringView>
#include <optional>

// Numbers and times in the service's messages, read with fixed settings whatever the user's
// locale: "." as decimal separator, dates "dd.mm.yyyy", times "hh:mm:ss" (24-hour).
namespace desktop {

// A decimal integer of 32 bits ("-" and "+" allowed).
std::optional<qint32> ParseMessageInteger(QStringView text);
// A finite floating number with "." as decimal separator.
std::optional<double> ParseMessageNumber(QStringView text);
// "dd.mm.yyyy hh:mm:ss" as local time; one-digit day, month and hour are accepted. With
// dateAloneAccepted, "dd.mm.yyyy" alone is midnight of that day.
std::optional<QDateTime> ParseMessageDateTime(QStringView text, bool dateAloneAccepted = false);

} // namespace desktop
