#pragma once

#include "service/device_objects.h"
#include "shared/service_records.h"

#include <memory>
#include <vector>

// The loaded devices: their records, the components that name their link objects, and the link
// objects themselves, at the same positions. The composition root fills and clears them; the
// units that serve the devices share them.
struct ServiceDevices
{
    TVeridanesList<service::RVeridane> list;
    service::TVeridanesComponentsList components;
    std::vector<std::unique_ptr<DeviceObjects>> objects;
    // A receive handler runs; the line pass runs. Each keeps the other out.
    bool Receiveing = false;
    bool CheckingText = false;

    DeviceObjects &Objects(int position) { return *objects.at(size_t(position)); }
    const DeviceObjects &Objects(int position) const { return *objects.at(size_t(position)); }

    // A transfer or history download runs on the device: no other device work may start.
    bool DeviceBusy(int position) const
    {
        const service::RVeridane &device = list.At(position);
        return device.Download || device.DownloadConfig || device.UploadConfig;
    }
};
