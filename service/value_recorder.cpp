/*
 * Turns a device's current inputs into one row and posts its writing to the database. A device
 * that is not online, or has no usable value, gives no row.
 */
#include "service/value_recorder.h"

#include "platform/firebird/transaction.h"

#include <cmath>

std::optional<ValueRow> recordingRow(const service::RVeridane &device, const QDateTime &now)
{
    ValueRow row;
    row.deviceKey = int(device.VeridaneID.integer().value_or(0));
    // Cuts the milliseconds: 12:00:05.730 becomes 12:00:05.000, so a second recording within that
    // second replaces the first.
    row.at = now.addMSecs(-now.time().msec());
    bool any = false;
    for (size_t i = 0; i < row.inputs.size(); ++i) {
        const service::RInputs &input = device.Inputs[i];
        if (input.Value.type() != Variant::Type::Float || !input.Active)
            continue;
        const double value = *input.Value.number();
        // NaN and infinity stay NULL and do not count as a value.
        if (!std::isfinite(value))
            continue;
        // 1.23456 becomes 1234.56, is rounded to 1235 and stored as 1.235.
        row.inputs[i] = std::round(value * 1000.0) / 1000.0;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return row;
}

ValueRecorder::ValueRecorder(Post post, Log log)
    : post_(std::move(post))
    , log_(std::move(log))
{}

void ValueRecorder::tiDataSaveTimer(int position, const service::RVeridane &device,
                                    bool timerEnabled, const QString &onlineWord,
                                    const QDateTime &now)
{
    log_(QStringLiteral("tiDataSaveTimer: ID: %1").arg(position));
    if (!timerEnabled || device.State.toText() != onlineWord)
        return;
    const std::optional<ValueRow> row = recordingRow(device, now);
    if (!row)
        return;
    // The write runs later, so it carries its own copy of the row and does not refer to the device
    // record.
    post_({QStringLiteral("tiDataSaveTimer: Exception Update or Insert Into Kurvenaufzeichnung, "
                          "SQL: %1")
               .arg(valueRowStatement()),
           [row = *row](fb::Transaction &tr, bool) {
               writeValueRow(tr, row);
           }});
}
