#include "desktop/ui/date_time_field.h"

#include <QDateTimeEdit>
#include <QLocale>

namespace desktop {

QDateTimeEdit *dateTimeField(const QDateTime &value, QWidget *parent)
{
    auto *field = new QDateTimeEdit(value, parent);
    field->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) +
                            QStringLiteral(" HH:mm:ss"));
    field->setCalendarPopup(true);
    return field;
}

QDateTime endOfToday()
{
    return QDate::currentDate().addDays(1).startOfDay().addSecs(-1);
}

} // namespace desktop
