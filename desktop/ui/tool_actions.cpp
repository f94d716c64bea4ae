/*
 * Carries out the tool entries of the file menu. The constructor makes one QAction per entry and
 * ties it to its Execute method, addManuals and addEntries put the actions into the menu, and
 * retranslate gives the texts, so it has to run after both for the submenus to get titles. The
 * Execute methods work through the shared hooks: backup, restore and firmware update pass them on
 * to functions that do the work, and the firmware update's result is turned into messages here.
 */
#include "desktop/ui/tool_actions.h"

#include "desktop/core/app/program_paths.h"
#include "desktop/core/app/service_pause.h"
#include "desktop/ui/about_dialog.h"
#include "desktop/ui/database_upkeep.h"
#include "desktop/ui/main_action_hooks.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/elevation/elevation_texts.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QMenu>

namespace desktop {

namespace {

ServiceControlHooks serviceOf(const TMainActionHooks &hooks)
{
    return {hooks.serviceStatus, hooks.stopService, hooks.startService};
}

// Fills the hooks that backup and restore share. stopService, startService and endProgram stay
// unset; restore adds them itself.
TDatabaseUpkeepHooks upkeepOf(const TMainActionHooks &hooks)
{
    TDatabaseUpkeepHooks upkeep;
    upkeep.chooseBackupToSave = hooks.chooseBackupToSave;
    upkeep.chooseBackupToRestore = hooks.chooseBackupToRestore;
    upkeep.showProgress = hooks.showProgress;
    return upkeep;
}

// The action and its connection belong to owner, while the lambda keeps a bare pointer to tools.
// So tools has to live as long as the action can be triggered.
QAction *newAction(QObject *owner, TToolActions *tools, void (TToolActions::*execute)())
{
    auto *action = new QAction(owner);
    QObject::connect(action, &QAction::triggered, owner, [tools, execute] { (tools->*execute)(); });
    return action;
}

} // namespace

TToolActions::TToolActions(QWidget *window, QObject *owner, TMainActionHooks &hooks)
    : window_(window)
    , hooks_(hooks)
    , aclUsermanualSoftware_(newAction(owner, this, &TToolActions::aclUsermanualSoftwareExecute))
    , aclUsermanualVeridane_(newAction(owner, this, &TToolActions::aclUsermanualVeridaneExecute))
    , aclFirmwareUpdate_(newAction(owner, this, &TToolActions::aclFirmwareUpdateExecute))
    , aclSupport_(newAction(owner, this, &TToolActions::aclSupportExecute))
    , aclAbout_(newAction(owner, this, &TToolActions::aclAboutExecute))
    , aclDatabaseBackup_(newAction(owner, this, &TToolActions::aclDatabaseBackupExecute))
    , aclDatabaseRestore_(newAction(owner, this, &TToolActions::aclDatabaseRestoreExecute))
{
    // hooks_ refers to the caller's struct, so these defaults are written into it and its other
    // users see them; a hook that is already set stays. The tr() calls run when the dialog opens
    // and so follow the language of that moment.
    if (!hooks_.chooseBackupToSave)
        hooks_.chooseBackupToSave = [](QWidget *parent) {
            QFileDialog dialog(parent, tr("Datenbank sichern..."), QString(),
                               tr("Firebird-Backup-Dateien (*.fbk)"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without a suffix gets one: "farm" becomes "farm.fbk".
            dialog.setDefaultSuffix(QStringLiteral("fbk"));
            dialog.setLabelText(QFileDialog::Accept, tr("Speichern"));
            dialog.selectFile(proposedBackupName(QDateTime::currentDateTime()));
            // Cancelling gives an empty string; value(0) gives the same for an empty list, where
            // an index access would be invalid.
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        };
    if (!hooks_.chooseBackupToRestore)
        hooks_.chooseBackupToRestore = [](QWidget *parent) {
            QFileDialog dialog(parent, tr("Datenbank wiederherstellen..."), QString(),
                               tr("Firebird-Backup-Dateien (*.fbk)"));
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setLabelText(QFileDialog::Accept, tr("Wiederherstellen"));
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        };
}

void TToolActions::addManuals(QMenu *file)
{
    miManuals_ = file->addMenu(QString());
    miManuals_->addAction(aclUsermanualSoftware_);
    miManuals_->addAction(aclUsermanualVeridane_);
}

void TToolActions::addEntries(QMenu *file)
{
    miDatabase_ = file->addMenu(QString());
    miDatabase_->addAction(aclDatabaseBackup_);
    miDatabase_->addAction(aclDatabaseRestore_);
    file->addAction(aclFirmwareUpdate_);
    file->addAction(aclSupport_);
    file->addAction(aclAbout_);
    // Decided once, when the menu is built: the entry is hidden if supportToolProgram gives no
    // program.
    aclSupport_->setVisible(!supportToolProgram(hooks_.supportTool).isEmpty());
}

void TToolActions::retranslate()
{
    // The submenus exist only after addManuals and addEntries; the actions exist since the
    // constructor and need no test.
    if (miManuals_)
        miManuals_->setTitle(tr("Bedienungs&anleitung"));
    aclUsermanualSoftware_->setText(tr("&Anleitung für Vyk-Veridane-Visual"));
    aclUsermanualVeridane_->setText(tr("Anleitung für Veridane-&Gerät"));
    if (miDatabase_)
        miDatabase_->setTitle(tr("D&atenbank..."));
    aclDatabaseBackup_->setText(tr("&Sichern"));
    aclDatabaseRestore_->setText(tr("&Wiederherstellen"));
    aclFirmwareUpdate_->setText(tr("Firmware-Update"));
    aclSupport_->setText(tr("Suppor&t"));
    aclAbout_->setText(tr("Über..."));
}

void TToolActions::aclUsermanualSoftwareExecute()
{
    // Without a languageId hook the manual is chosen with language 0.
    if (hooks_.openUrl)
        hooks_.openUrl(QUrl::fromLocalFile(manualFile(
            hooks_.programFolder, Manual::Software, hooks_.languageId ? hooks_.languageId() : 0)));
}

void TToolActions::aclUsermanualVeridaneExecute()
{
    if (hooks_.openUrl)
        hooks_.openUrl(QUrl::fromLocalFile(manualFile(
            hooks_.programFolder, Manual::Device, hooks_.languageId ? hooks_.languageId() : 0)));
}

void TToolActions::aclAboutExecute()
{
    TdlgInfoFenster dialog(QCoreApplication::applicationFilePath(), hooks_.openUrl, window_);
    hooks_.runModal(dialog);
}

void TToolActions::aclDatabaseBackupExecute()
{
    // A missing hook and a hook without parameters both end up as nullopt, and the method then
    // returns without a message.
    const std::optional<fb::ConnectionParams> params =
        hooks_.database ? hooks_.database() : std::nullopt;
    if (!params || !hooks_.dialogs)
        return;
    DatabaseBackup(window_, *params, *hooks_.dialogs, upkeepOf(hooks_));
}

void TToolActions::aclDatabaseRestoreExecute()
{
    const std::optional<fb::ConnectionParams> params =
        hooks_.database ? hooks_.database() : std::nullopt;
    if (!params || !hooks_.dialogs)
        return;
    TDatabaseUpkeepHooks upkeep = upkeepOf(hooks_);
    upkeep.endProgram = hooks_.endProgram;
    upkeep.stopService = [this] {
        const ServiceStop stop = StopServiceForWork(serviceOf(hooks_));
        if (stop.stopError && hooks_.dialogs)
            hooks_.dialogs->error(window_, elevation::errorText(*stop.stopError));
        // The second value is true only for a service that ran before and is stopped now. One that
        // ran and did not stop gives {false, false}.
        return TDatabaseUpkeepHooks::ServiceStop{stop.stopped, stop.ranBefore && stop.stopped};
    };
    // Wrapped only if set: a lambda around an empty hook would look set to DatabaseRestore and
    // fail when called.
    if (hooks_.startService)
        upkeep.startService = [start = hooks_.startService] {
            return quint32(start());
        };
    DatabaseRestore(window_, *params, *hooks_.dialogs, upkeep);
}

void TToolActions::aclFirmwareUpdateExecute()
{
    using Result = FirmwareUpdateStart::Result;
    // Flashdeck lies beside the program file, not in the data folder of --home.
    const QString folder = hooks_.programFileFolder.isEmpty()
                               ? QCoreApplication::applicationDirPath()
                               : hooks_.programFileFolder;
    const FirmwareUpdateStart start =
        StartFirmwareUpdate(serviceOf(hooks_), folder, hooks_.startProgram);
    // restartCode is optional, and an empty one does not equal 0u, so serviceStarted runs only
    // after a restart that returned 0. This comes before the early return, which would otherwise
    // skip it when there are no dialogs.
    if (start.restartCode == 0u && hooks_.serviceStarted)
        hooks_.serviceStarted();
    if (start.result == Result::UpdaterStarted || !hooks_.dialogs)
        return;
    if (start.result == Result::StopFailed) {
        // The StopFailed result has to come with a stopError, which is dereferenced here without a
        // test.
        hooks_.dialogs->error(window_, elevation::errorText(*start.stop.stopError));
        return;
    }
    if (start.result == Result::ServiceStillRuns) {
        hooks_.dialogs->error(window_,
                              tr("Der Veridane-Dienst wurde nicht beendet! Deshalb kann das "
                                 "Programm für die Firmware-Update nicht gestartet werden!"));
        return;
    }
    // Nothing would watch the animals while the service stays stopped without an updater.
    QString text = tr("Das Programm für die Firmware-Update (%1) konnte nicht gestartet werden.")
                       .arg(start.updater);
    // Three endings: no restart code adds nothing, 0 adds the line about the restarted service,
    // and another code adds its error text.
    if (start.restartCode) {
        text += QStringLiteral("\n\n") +
                (*start.restartCode == 0
                     ? tr("Der Veridane-Dienst wurde wieder gestartet.")
                     : tr("Der Veridane-Dienst konnte nicht wieder gestartet werden: %1")
                           .arg(elevation::errorText(*start.restartCode)));
    }
    hooks_.dialogs->error(window_, text);
}

void TToolActions::aclSupportExecute()
{
    // Looked up again at each click; an empty result starts nothing.
    const QString program = supportToolProgram(hooks_.supportTool);
    if (!program.isEmpty())
        hooks_.startProgram(program, {});
}

} // namespace desktop
