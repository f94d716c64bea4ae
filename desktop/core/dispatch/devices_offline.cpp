/*
 * Rewrites each device record in the list for a lost service link.
 */
#include "desktop/core/dispatch/devices_offline.h"

#include "desktop/core/dispatch/state_words.h"

namespace desktop {

void MarkAllDevicesOffline(TVeridanesList<desktop::RVeridane> &devices)
{
    const QString offline = StateWords::offline();
    for (qsizetype position = 0; position < devices.Count(); ++position) {
        // The changes are made on a local record, so they reach the list only through SetVeridane,
        // in one write per device.
        RVeridane device = devices.GetVeridane(position);
        device.State = offline;
        for (RInputs &input : device.Inputs) {
            input.Value = Variant();
        }
        device.TimeStamp = Variant();
        devices.SetVeridane(position, device);
    }
}

} // namespace desktop
