#pragma once

#include "shared/desktop_records.h"

#include <QStringList>
#include <optional>

// The full status of one device as the service sends it to a client that connects:
// "<position>,Update,Online," and 37 values (time stamp, state, firmware, eight values, eight
// alarm levels, eight warning levels, summary, memory, eight status characters).
namespace desktop {

// Applies fields 3 to 39 of the message in that order. Empty fields keep the stored values. A
// field that is missing or does not convert ends the snapshot there: what was applied before
// stays. Returns why it ended early, nothing when it was applied to its end.
std::optional<QString> ApplyOnlineSnapshot(desktop::RVeridane &device, const QStringList &fields);

} // namespace desktop
