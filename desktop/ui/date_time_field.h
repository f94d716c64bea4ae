#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QDateTimeEdit;
class QToolButton;

namespace desktop {

// A date-and-time field in the locale's short date and a 24-hour time with seconds, with a
// drop-down calendar that shows week numbers and the buttons "Löschen", "Jetzt" and "Heute". A
// cleared field shows nothing and stands for the earliest time it can hold, so that a cleared
// "Von:" takes everything up to "Bis:" and a cleared "Bis:" nothing.
class TDateTimeField : public QWidget
{
    Q_OBJECT

public:
    TDateTimeField(const QDateTime &value, QWidget *parent = nullptr);

    QDateTimeEdit *edit() const { return edit_; }
    QToolButton *btnClear() const { return btnClear_; }
    QToolButton *btnNow() const { return btnNow_; }
    QToolButton *btnToday() const { return btnToday_; }

    QDateTime dateTime() const;
    bool isCleared() const;
    // The value a cleared field stands for.
    static QDateTime clearedValue();

private:
    QDateTimeEdit *edit_;
    QCalendarWidget *calendar_;
    QToolButton *btnClear_;
    QToolButton *btnNow_;
    QToolButton *btnToday_;
};

// Today 23:59:59: the start of tomorrow minus one second.
QDateTime endOfToday();

} // namespace desktop
