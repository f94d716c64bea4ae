/*
 * Copies the fields of a connect snapshot into the caller's device record, strictly from left to
 * right. Each block checks that its field exists before reading it, and the first failure returns
 * a reason text. Nothing is rolled back, so the record then holds new values up to that field and
 * old ones after it. The caller decides whether to store the record.
 */
#include "desktop/core/dispatch/online_snapshot.h"

#include "desktop/core/dispatch/message_fields.h"
#include "desktop/core/dispatch/state_words.h"

namespace desktop {

namespace {

// Positions in the whole split message, where fields 0 to 2 hold the device position and the two
// words. The input blocks lie side by side: input 1 has its value in field 6, its alarm level in
// 14, its warning level in 22 and its status in 32.
constexpr int TimeField = 3;
constexpr int StateField = 4;
constexpr int FirmwareField = 5;
constexpr int FirstValueField = 6;
constexpr int FirstAlarmField = 14;
constexpr int FirstWarningField = 22;
constexpr int SummaryField = 30;
constexpr int MemoryField = 31;
constexpr int FirstStatusField = 32;

// The service's time stamp of a device whose clock was never read.
constexpr QLatin1StringView NoTime("30.12.1899");

QString missing(int field)
{
    return QStringLiteral("field %1 missing").arg(field);
}

// The text is inserted last, so a "%1" inside it is not taken for a place marker.
QString notANumber(int field, const QString &text)
{
    return QStringLiteral("field %1 is not a number: %2").arg(field).arg(text);
}

// A status character as the grids show it: the service's "_" (cleared) and "x" (not seen)
// are a blank.
QString shownStatus(const QString &status)
{
    return status == u"_" || status == u"x" ? QStringLiteral(" ") : status;
}

// A value that is no number is kept as text, so Value may hold either kind.
Variant valueOf(const QString &text)
{
    if (const std::optional<double> number = ParseMessageNumber(text)) {
        return *number;
    }
    return text;
}

} // namespace

std::optional<QString> ApplyOnlineSnapshot(desktop::RVeridane &device, const QStringList &fields)
{
    // Checking the state field covers the time field before it; without a state nothing is
    // changed.
    if (fields.size() <= StateField) {
        return missing(StateField);
    }
    device.State = fields[StateField];
    if (StateWords::isOnline(fields[StateField])) {
        const QString &time = fields[TimeField];
        // NoTime must be sorted out first: as a date alone it would convert to a valid midnight.
        const std::optional<QDateTime> stamp =
            time == NoTime ? std::nullopt : ParseMessageDateTime(time, true);
        device.TimeStamp = stamp ? Variant(*stamp) : Variant();
    } else {
        device.TimeStamp = Variant();
        for (RInputs &input : device.Inputs) {
            input.Status = QStringLiteral(" ");
        }
    }

    if (fields.size() <= FirmwareField) {
        return missing(FirmwareField);
    }
    const QString &firmware = fields[FirmwareField];
    // Unlike the fields after it, an empty firmware field clears the stored version.
    device.VeridaneVersion = firmware.isEmpty() ? Variant() : Variant(firmware);

    for (int i = 0; i < InputCount; ++i) {
        const int field = FirstValueField + i;
        if (fields.size() <= field) {
            return missing(field);
        }
        if (!fields[field].isEmpty()) {
            device.Inputs[i].Value = valueOf(fields[field]);
        }
    }
    // Alarm and warning levels come as numbers of their own kind here.
    for (const auto &[first, level] :
         {std::pair{FirstAlarmField, &RInputs::Alarm}, {FirstWarningField, &RInputs::Warnung}}) {
        // The member pointer lets one loop fill both levels. All alarm levels come before the
        // first warning level, so a bad warning level leaves the alarm levels applied.
        for (int i = 0; i < InputCount; ++i) {
            const int field = first + i;
            if (fields.size() <= field) {
                return missing(field);
            }
            if (fields[field].isEmpty()) {
                continue;
            }
            const std::optional<double> number = ParseMessageNumber(fields[field]);
            if (!number) {
                return notANumber(field, fields[field]);
            }
            device.Inputs[i].*level = *number;
        }
    }

    if (fields.size() <= SummaryField) {
        return missing(SummaryField);
    }
    if (!fields[SummaryField].isEmpty()) {
        device.AlarmWarnung = fields[SummaryField];
    }

    if (fields.size() <= MemoryField) {
        return missing(MemoryField);
    }
    if (!fields[MemoryField].isEmpty()) {
        const std::optional<qint32> memory = ParseMessageInteger(fields[MemoryField]);
        if (!memory) {
            return notANumber(MemoryField, fields[MemoryField]);
        }
        device.Memory = *memory;
    }

    for (int i = 0; i < InputCount; ++i) {
        const int field = FirstStatusField + i;
        if (fields.size() <= field) {
            return missing(field);
        }
        if (!fields[field].isEmpty()) {
            device.Inputs[i].Status = shownStatus(fields[field]);
        }
    }
    return std::nullopt;
}

} // namespace desktop
