#pragma once

#include <QCoreApplication>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace desktop {

struct TMainActionHooks;

// The file menu's tool entries: the manuals, the database backup and restore, the firmware
// updater, the remote-support tool and the about box. Part of TMainActions, whose hooks they
// use and whose texts they share.
class TToolActions
{
    Q_DECLARE_TR_FUNCTIONS(desktop::TMainActions)

public:
    // The actions belong to `owner`; `hooks` outlives this.
    TToolActions(QWidget *window, QObject *owner, TMainActionHooks &hooks);

    // The "Bedienungs&anleitung" submenu.
    void addManuals(QMenu *file);
    // "D&atenbank...", "Firmware-Update", "Support" and "Über...".
    void addEntries(QMenu *file);
    void retranslate();

    void aclUsermanualSoftwareExecute();
    void aclUsermanualVeridaneExecute();
    void aclFirmwareUpdateExecute();
    void aclSupportExecute();
    void aclAboutExecute();
    void aclDatabaseBackupExecute();
    void aclDatabaseRestoreExecute();

    QAction *aclUsermanualSoftware() const { return aclUsermanualSoftware_; }
    QAction *aclUsermanualVeridane() const { return aclUsermanualVeridane_; }
    QAction *aclFirmwareUpdate() const { return aclFirmwareUpdate_; }
    QAction *aclSupport() const { return aclSupport_; }
    QAction *aclAbout() const { return aclAbout_; }
    QAction *aclDatabaseBackup() const { return aclDatabaseBackup_; }
    QAction *aclDatabaseRestore() const { return aclDatabaseRestore_; }

private:
    QWidget *window_;
    TMainActionHooks &hooks_;
    QMenu *miManuals_ = nullptr;
    QAction *aclUsermanualSoftware_;
    QAction *aclUsermanualVeridane_;
    QAction *aclFirmwareUpdate_;
    QAction *aclSupport_;
    QMenu *miDatabase_ = nullptr;
    QAction *aclAbout_;
    QAction *aclDatabaseBackup_;
    QAction *aclDatabaseRestore_;
};

} // namespace desktop
