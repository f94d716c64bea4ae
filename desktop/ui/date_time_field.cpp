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
    button->setFocusPolicy(Qt::NoFocus); // the field keeps the keyboard
    return button;
}

} // namespace

TDateTimeField::TDateTimeField(const QDateTime &value, QWidget *parent)
    : QWidget(parent)
    , edit_(new QDateTimeEdit(this))
    , btnClear_(fieldButton(tr("Löschen"), this))
    , btnNow_(fieldButton(tr("Jetzt"), this))
    , btnToday_(fieldButton(tr("Heute"), this))
{
    // The minimum shows as the blank "special value" of a cleared field.
    edit_->setMinimumDateTime(clearedValue());
    edit_->setSpecialValueText(QStringLiteral(" "));
    edit_->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) +
                            QStringLiteral(" HH:mm:ss"));
    edit_->setCalendarPopup(true);
    edit_->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    edit_->setDateTime(value);
    setFocusProxy(edit_);

    btnClear_->setToolTip(tr("Datum löschen"));
    btnNow_->setToolTip(tr("Aktuelles Datum und aktuelle Uhrzeit"));
    btnToday_->setToolTip(tr("Heutiges Datum, 00:00:00"));
    connect(btnClear_, &QToolButton::clicked, this,
            [this] { edit_->setDateTime(clearedValue()); });
    connect(btnNow_, &QToolButton::clicked, this, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        edit_->setDateTime(now.addMSecs(-now.time().msec())); // whole seconds, as shown
    });
    connect(btnToday_, &QToolButton::clicked, this,
            [this] { edit_->setDateTime(QDate::currentDate().startOfDay()); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(edit_, 1);
    layout->addWidget(btnClear_);
    layout->addWidget(btnNow_);
    layout->addWidget(btnToday_);
}

QDateTime TDateTimeField::dateTime() const
{
    return edit_->dateTime();
}

bool TDateTimeField::isCleared() const
{
    return edit_->dateTime() == edit_->minimumDateTime();
}

QDateTime TDateTimeField::clearedValue()
{
    return QDate(100, 1, 1).startOfDay();
}

QDateTime endOfToday()
{
    return QDate::currentDate().addDays(1).startOfDay().addSecs(-1);
}

} // namespace desktop
