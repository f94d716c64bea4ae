#pragma once

#include "shared/desktop_records.h"

// The link to the service is lost: every device shows the state "Offline", without values and
// time stamp. Alarm and warning levels, status characters, summary, version, memory and action
// keep their last values.
namespace desktop {

void MarkAllDevicesOffline(TVeridanesList<desktop::RVeridane> &devices);

} // namespace desktop
