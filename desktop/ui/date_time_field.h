#pragma once

#include <QDateTime>

class QDateTimeEdit;
class QWidget;

namespace desktop {

// A date-and-time field in the locale's short date and a 24-hour time with seconds, with a
// calendar to pick from.
QDateTimeEdit *dateTimeField(const QDateTime &value, QWidget *parent);

// Today 23:59:59: the start of tomorrow minus one second.
QDateTime endOfToday();

} // namespace desktop
