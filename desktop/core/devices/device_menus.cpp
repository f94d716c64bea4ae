/*
 * Turns the device list into the entries of three menus. buildDeviceMenus starts two of them with
 * an entry for all devices, then gives each device of type 0 one entry in all three. Captions stay
 * as stored; menuActionText escapes them for display.
 */
#include "desktop/core/devices/device_menus.h"

#include "desktop/core/devices/device_texts.h"

namespace desktop {

const QList<DeviceMenuEntry> &DeviceMenus::entries(DeviceMenu menu) const
{
    switch (menu) {
    case DeviceMenu::ClearMemory:
        return clearMemory;
    case DeviceMenu::DownloadData:
        return downloadData;
    case DeviceMenu::DownloadToFile:
        break;
    }
    return downloadToFile;
}

DeviceMenus buildDeviceMenus(const QList<MenuDevice> &devices)
{
    DeviceMenus menus;
    DeviceMenuEntry clearAll{DeviceMenu::ClearMemory, QStringLiteral("smiClearMemory_All"),
                             DeviceTexts::allDevices(), -1};
    DeviceMenuEntry downloadAll{DeviceMenu::DownloadData, QStringLiteral("smiDownloadData_All"),
                                DeviceTexts::allDevices(), -1};
    downloadAll.ctrlDShortcut = true;
    menus.clearMemory.append(clearAll);
    menus.downloadData.append(downloadAll);

    int controllers = 0;
    for (const MenuDevice &device : devices) {
        // Skipped devices leave gaps, because the suffix is the list position: types 0, 1, 0 give
        // "_0" and "_2".
        if (device.deviceType != 0)
            continue;
        ++controllers;
        const QString suffix = QString::number(device.position);
        menus.downloadToFile.append({DeviceMenu::DownloadToFile,
                                     QStringLiteral("smiDownloadToFile_") + suffix, device.name,
                                     device.position});
        menus.clearMemory.append({DeviceMenu::ClearMemory,
                                  QStringLiteral("smiClearMemory_") + suffix, device.name,
                                  device.position});
        menus.downloadData.append({DeviceMenu::DownloadData,
                                   QStringLiteral("smiDownloadData_") + suffix, device.name,
                                   device.position});
    }
    // first() is the entry for all devices, appended before the loop. With fewer than two
    // controllers it is hidden, not removed.
    menus.clearMemory.first().visible = controllers >= 2;
    menus.downloadData.first().visible = controllers >= 2;
    return menus;
}

QString menuActionText(const QString &caption)
{
    // Works on a copy: "Pumpe & Tank" becomes "Pumpe && Tank".
    QString text = caption;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace desktop
