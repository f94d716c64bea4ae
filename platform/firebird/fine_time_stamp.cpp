/*
 * Registers the QVariant conversions in a function-local static, whose initialiser runs once even
 * under concurrent calls.
 */
#include "platform/firebird/fine_time_stamp.h"

namespace fb {

void RegisterFineTimeStamp()
{
    static const bool registered = [] {
        QMetaType::registerConverter<FineTimeStamp, QDateTime>(
            [](const FineTimeStamp &t) { return t.at; });
        // 12:30:00.123 with digit 4 reads 12:30:00.1234.
        QMetaType::registerConverter<FineTimeStamp, QString>([](const FineTimeStamp &t) {
            return t.at.toString(Qt::ISODateWithMs) + QString::number(t.tenthMillis);
        });
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace fb
