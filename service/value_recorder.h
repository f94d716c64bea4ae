#pragma once

#include "service/database_outbox.h"
#include "service/value_rows.h"
#include "shared/service_records.h"

#include <functional>
#include <optional>

// The row of the periodic recording for a device at `now` (whole seconds): each input's value
// rounded to three decimals when the input is active and holds a number, NULL otherwise. No row
// when all eight are NULL.
std::optional<ValueRow> recordingRow(const service::RVeridane &device, const QDateTime &now);

// Periodic value recording: one row per device and interval into KURVENAUFZEICHNUNG, written by
// the database worker.
class ValueRecorder
{
public:
    using Post = std::function<void(DatabaseWrite)>;
    using Log = std::function<void(const QString &)>;

    ValueRecorder(Post post, Log log);

    // The device's recording timer fired; `timerEnabled`: its recording timer still runs.
    void tiDataSaveTimer(int position, const service::RVeridane &device, bool timerEnabled,
                         const QString &onlineWord, const QDateTime &now);

private:
    Post post_;
    Log log_;
};
