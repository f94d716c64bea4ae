#pragma once

#include "desktop/core/devices/device_menus.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace desktop {

class TMainState;
class TUserDialogs;
class TDeviceGrid;

// The three device-command menus of "&Datei": clear a device's memory, start a history
// download, download the history into a spreadsheet file. Their entries are built from the
// device list's menu data after every load; each entry carries the device position (-1: all).
class TDeviceCommandMenus : public QObject
{
    Q_OBJECT

public:
    TDeviceCommandMenus(TMainState &state, TUserDialogs &dialogs, TDeviceGrid &grid,
                        QWidget *window);

    QMenu *miClearMemoryMain() const { return miClearMemoryMain_; }
    QMenu *miDownloadDataMain() const { return miDownloadDataMain_; }
    QMenu *miDownloadToFileMain() const { return miDownloadToFileMain_; }

    // Empties the three menus and fills them with the entries.
    void rebuild(const DeviceMenus &menus);
    // The two download menus, disabled from a download request until the downloads finished.
    void setDownloadMenusEnabled(bool enabled);
    bool downloadMenusEnabled() const;
    // False while the database is not the service's: every device command stays disabled.
    void setCommandsAllowed(bool allowed);

    // The entry of a menu by its name ("smiDownloadData_3"); nullptr when there is none.
    QAction *entry(const QString &name) const;

    void retranslate();

    // The handlers of the entries.
    void ClearMemoryItemClick(QAction *sender);
    void DownloadDataItemClick(QAction *sender);
    void DownloadToFileItemClick(QAction *sender);

private:
    void fill(QMenu *menu, const QList<DeviceMenuEntry> &entries,
              void (TDeviceCommandMenus::*handler)(QAction *));
    void showWarning(const QString &warning);

    TMainState &state_;
    TUserDialogs &dialogs_;
    TDeviceGrid &grid_;
    QWidget *window_;
    QMenu *miClearMemoryMain_;
    QMenu *miDownloadDataMain_;
    QMenu *miDownloadToFileMain_;
    bool commandsAllowed_ = true;
};

} // namespace desktop
