#pragma once

#include "service/device_objects.h"

#include <QTimer>
#include <memory>

// The objects of a device as the configuration load makes them for a link, without the link:
// the timers the link handling uses, with their intervals.
inline std::unique_ptr<DeviceObjects> linkObjects()
{
    auto objects = std::make_unique<DeviceObjects>();
    for (auto *timer : {&objects->tiReconnect, &objects->tiTimeout, &objects->tiTimeoutUpload,
                        &objects->tiCheckReceivingData})
        *timer = std::make_unique<QTimer>();
    objects->tiReconnect->setInterval(30000);
    objects->tiTimeoutUpload->setInterval(3000);
    objects->tiCheckReceivingData->setInterval(120000);
    return objects;
}
