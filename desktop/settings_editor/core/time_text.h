#pragma once

#include <QString>
#include <optional>

// Times of day and durations of the settings image as the editor shows and takes them:
// "HH:mm:ss" of a fraction of one day, with hours beyond 23 for a duration of a day or more.
namespace settings_editor {

// Whole seconds; a negative value keeps its sign, a value that is no number shows 00:00:00.
QString DayFractionText(double fraction);

// "H:mm:ss" or "H:mm" with any number of hours, minutes and seconds below 60, as a fraction
// of one day; nothing for any other text.
std::optional<double> ReadDayFraction(const QString &text);

} // namespace settings_editor
