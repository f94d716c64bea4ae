/*
 * Combines a date-time edit with a drop-down calendar that carries three extra buttons. The edit
 * holds the only copy of the value: the buttons write to it, and dateTime and isCleared read from
 * it. Being cleared is not a separate flag but the edit standing at its minimum, which is shown as
 * a blank.
 */
#include "desktop/ui/date_time_field.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLocale>
#include <QToolButton>

namespace desktop {

namespace {

QToolButton *fieldButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TDateTimeField::TDateTimeField(const QDateTime &value, QWidget *parent)
    : QWidget(parent)
    , edit_(new QDateTimeEdit(this))
    , calendar_(new QCalendarWidget(this))
    , btnClear_(fieldButton(tr("Löschen"), calendar_))
    , btnNow_(fieldButton(tr("Jetzt"), calendar_))
    , btnToday_(fieldButton(tr("Heute"), calendar_))
{
    // The minimum shows as the blank "special value" of a cleared field.
    edit_->setMinimumDateTime(clearedValue());
    // A single space, because Qt treats an empty special value text as none and would show the
    // minimum date itself.
    edit_->setSpecialValueText(QStringLiteral(" "));
    edit_->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) +
                            QStringLiteral(" HH:mm:ss"));
    edit_->setCalendarPopup(true);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // The buttons sit under the month in the field's drop-down calendar, which keeps the
    // field as narrow as a plain one.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClear_);
    buttons->addStretch();
    buttons->addWidget(btnNow_);
    buttons->addWidget(btnToday_);
    if (auto *box = qobject_cast<QBoxLayout *>(calendar_->layout()))
        box->addLayout(buttons);
    // Needs the calendar popup switched on above; Qt refuses a calendar widget while it is off.
    edit_->setCalendarWidget(calendar_);
    edit_->setDateTime(value);
    setFocusProxy(edit_);

    const auto choose = [this](const QDateTime &when) {
        edit_->setDateTime(when);
        // In the drop-down the calendar belongs to the popup's window. If it shares the window of
        // this field, closing that would close the form around it.
        if (calendar_->window() != window())
            calendar_->window()->close(); // the drop-down
    };
    connect(btnClear_, &QToolButton::clicked, this, [choose] { choose(clearedValue()); });
    connect(btnNow_, &QToolButton::clicked, this, [choose] {
        // The edit shows seconds only, so a hidden rest is cut off: 14:05:09.730 becomes
        // 14:05:09.000.
        const QDateTime now = QDateTime::currentDateTime();
        choose(now.addMSecs(-now.time().msec())); // whole seconds, as shown
    });
    // startOfDay gives the first valid moment of the day, also where a clock change skips
    // midnight.
    connect(btnToday_, &QToolButton::clicked, this,
            [choose] { choose(QDate::currentDate().startOfDay()); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
}

QDateTime TDateTimeField::dateTime() const
{
    return edit_->dateTime();
}

bool TDateTimeField::isCleared() const
{
    // A value typed or passed in that equals the minimum counts as cleared too.
    return edit_->dateTime() == edit_->minimumDateTime();
}

QDateTime TDateTimeField::clearedValue()
{
    // Year 100 is the earliest that QDateTimeEdit accepts as a minimum.
    return QDate(100, 1, 1).startOfDay();
}

QDateTime endOfToday()
{
    // Counting back from the next day's start also holds on days of 23 or 25 hours, where adding a
    // fixed number of seconds to this morning would miss the end.
    return QDate::currentDate().addDays(1).startOfDay().addSecs(-1);
}

} // namespace desktop
