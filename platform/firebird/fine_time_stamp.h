#pragma once

#include <QDateTime>
#include <QMetaType>

namespace fb {

// A TIMESTAMP with a digit below the millisecond: the server keeps 1/10000 s, QDateTime only
// milliseconds. Rows written by other programs carry such digits; read as this type and bound
// back as it is, they are found again by their exact time. Converts to QDateTime (cut to the
// millisecond) for showing and calculating.
struct FineTimeStamp
{
    QDateTime at;        // to the millisecond
    int tenthMillis = 0; // 1/10000 s below at's millisecond, 0..9
    bool operator==(const FineTimeStamp &) const = default;
};

// Makes QVariant::toDateTime() and toString() work on a held FineTimeStamp; idempotent.
void RegisterFineTimeStamp();

} // namespace fb

Q_DECLARE_METATYPE(fb::FineTimeStamp)
