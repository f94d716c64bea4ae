/*
 * Checks the date and time field whose buttons clear it or set it to the current moment or to the
 * start of today. A cleared field holds the special value clearedValue() and shows blank text, and
 * setting a date ends that state. The buttons sit inside the calendar drop-down, so the last test
 * shows that window first.
 */
#include "desktop/ui/date_time_field.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using desktop::TDateTimeField;

TEST(RangeDateField, ButtonsClearNowAndToday)
{
    const QDateTime start(QDate(2026, 3, 29), QTime(0, 0));
    TDateTimeField field(start);
    EXPECT_EQ(field.dateTime(), start);
    EXPECT_TRUE(field.edit()->text().endsWith(" 00:00:00")); // midnight is shown too
    EXPECT_TRUE(field.edit()->calendarPopup());
    EXPECT_EQ(field.edit()->calendarWidget()->verticalHeaderFormat(),
              QCalendarWidget::ISOWeekNumbers);
    // Created after the field, so the start value is not counted and the three clicks give exactly
    // three signals.
    QSignalSpy changed(field.edit(), &QDateTimeEdit::dateTimeChanged);

    field.btnClear()->click();
    EXPECT_TRUE(field.isCleared());
    EXPECT_EQ(field.dateTime(), TDateTimeField::clearedValue());
    EXPECT_TRUE(field.edit()->text().trimmed().isEmpty());

    // The field drops the milliseconds, so its value can lie before the click: a click at
    // 10:00:00.700 gives 10:00:00.000. Going back one second keeps the lower bound below that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    field.btnNow()->click();
    EXPECT_FALSE(field.isCleared());
    EXPECT_GE(field.dateTime(), before);
    EXPECT_LE(field.dateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(field.dateTime().time().msec(), 0);

    field.btnToday()->click();
    EXPECT_EQ(field.dateTime(), QDate::currentDate().startOfDay());
    EXPECT_EQ(changed.size(), 3); // each button is a change the dialogs react to
}

TEST(RangeDateField, TypedDateOverwritesAClearedField)
{
    TDateTimeField field(QDate(2026, 1, 5).startOfDay());
    field.btnClear()->click();
    field.edit()->setDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    EXPECT_FALSE(field.isCleared());
    EXPECT_EQ(field.dateTime(), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
}

TEST(RangeDateField, ButtonsSitUnderTheMonthOfTheDropDown)
{
    TDateTimeField field(QDate(2026, 1, 5).startOfDay());
    field.show();
    QCalendarWidget *calendar = field.edit()->calendarWidget();
    // A widget counts as visible only when its ancestors are shown, so the drop-down's window is
    // shown before the button is checked.
    calendar->window()->show();
    ASSERT_TRUE(field.btnToday()->isVisible());
    EXPECT_TRUE(calendar->isAncestorOf(field.btnToday()));
    EXPECT_GT(field.btnToday()->geometry().top(), calendar->height() / 2);
    field.btnToday()->click();
    EXPECT_FALSE(calendar->window()->isVisible()); // a choice closes the drop-down
    EXPECT_EQ(field.dateTime(), QDate::currentDate().startOfDay());
}
