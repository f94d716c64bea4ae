#pragma once

#include <QList>
#include <QString>

// The entries of the three device-command menus as plain data; the widgets build their menus
// from it.
namespace desktop {

enum class DeviceMenu
{
    ClearMemory,    // "&Speicher Löschen"
    DownloadData,   // "&Download Messdaten starten"
    DownloadToFile, // "Download Messdaten in Excel-Datei"
};

struct DeviceMenuEntry
{
    DeviceMenu menu = DeviceMenu::ClearMemory;
    QString name;      // "smiClearMemory_All", "smiDownloadData_3", ...
    QString caption;   // the device name as stored ("&" not escaped), or "Alle Geräte"
    int position = -1; // device position in the list, -1 for all devices
    bool visible = true;
    bool ctrlDShortcut = false; // the entry for all devices of the download menu

    bool forAllDevices() const { return position == -1; }
    bool operator==(const DeviceMenuEntry &) const = default;
};

// The entries of each menu in their order: the entry for all devices first in the clear and
// download menus (visible only with two or more controllers), then one per controller in list
// order. Sensor units get none.
struct DeviceMenus
{
    QList<DeviceMenuEntry> clearMemory;
    QList<DeviceMenuEntry> downloadData;
    QList<DeviceMenuEntry> downloadToFile;

    const QList<DeviceMenuEntry> &entries(DeviceMenu menu) const;
    bool operator==(const DeviceMenus &) const = default;
};

// A device as the menus see it.
struct MenuDevice
{
    int position = 0;
    QString name;
    int deviceType = 0; // 0 controller, other values sensor units
};

// Builds the three menus for the devices in list order.
DeviceMenus buildDeviceMenus(const QList<MenuDevice> &devices);

// A caption for a QAction: "&" doubled so that it shows instead of marking a shortcut.
QString menuActionText(const QString &caption);

} // namespace desktop
