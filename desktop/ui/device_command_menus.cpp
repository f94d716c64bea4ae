/*
 * Builds the entries of three menus from prepared lists and turns a click on one into a device
 * command. A handler takes the device position from the clicked action, passes it with the
 * messenger to the command function and then acts on the outcome it gets back: noting the request,
 * locking the download menus, showing a warning. One flag, commandsAllowed_, stands above the
 * rest: new entries start with its value, and the download menus cannot be enabled while it is
 * false.
 */
#include "desktop/ui/device_command_menus.h"

#include "desktop/core/app/main_state.h"
#include "desktop/core/devices/device_commands.h"
#include "desktop/core/devices/device_texts.h"
#include "desktop/ui/device_grid.h"
#include "desktop/ui/user_dialogs.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace desktop {

namespace {

int positionOf(const QAction *action)
{
    return action->data().toInt();
}

} // namespace

TDeviceCommandMenus::TDeviceCommandMenus(TMainState &state, TUserDialogs &dialogs,
                                         TDeviceGrid &grid, QWidget *window)
    : QObject(window)
    , state_(state)
    , dialogs_(dialogs)
    , grid_(grid)
    , window_(window)
    , miClearMemoryMain_(new QMenu(window))
    , miDownloadDataMain_(new QMenu(window))
    , miDownloadToFileMain_(new QMenu(window))
{
    miClearMemoryMain_->setObjectName(QStringLiteral("miClearMemoryMain"));
    miDownloadDataMain_->setObjectName(QStringLiteral("miDownloadDataMain"));
    miDownloadToFileMain_->setObjectName(QStringLiteral("miDownloadToFileMain"));
    // The menus are created without titles; this call gives them their first ones.
    retranslate();
}

void TDeviceCommandMenus::retranslate()
{
    miClearMemoryMain_->setTitle(DeviceTexts::clearMemoryMenu());
    miDownloadDataMain_->setTitle(DeviceTexts::downloadDataMenu());
    miDownloadToFileMain_->setTitle(DeviceTexts::downloadToFileMenu());
    for (QMenu *menu : {miClearMemoryMain_, miDownloadDataMain_, miDownloadToFileMain_}) {
        for (QAction *action : menu->actions()) {
            // Only the entry for all devices has a translated text. The other entries show
            // captions from the device list and keep them until the next rebuild.
            if (positionOf(action) == -1)
                action->setText(menuActionText(DeviceTexts::allDevices()));
        }
    }
}

void TDeviceCommandMenus::rebuild(const DeviceMenus &menus)
{
    fill(miClearMemoryMain_, menus.clearMemory, &TDeviceCommandMenus::ClearMemoryItemClick);
    fill(miDownloadDataMain_, menus.downloadData, &TDeviceCommandMenus::DownloadDataItemClick);
    fill(miDownloadToFileMain_, menus.downloadToFile,
         &TDeviceCommandMenus::DownloadToFileItemClick);
}

// Serves all three menus; the member pointer decides which handler the new entries call.
void TDeviceCommandMenus::fill(QMenu *menu, const QList<DeviceMenuEntry> &entries,
                               void (TDeviceCommandMenus::*handler)(QAction *))
{
    // actions() returns a copy of the list, so removing entries does not disturb the loop. The old
    // actions are deleted here, so pointers got from entry() do not outlive a rebuild.
    for (QAction *action : menu->actions()) {
        menu->removeAction(action);
        delete action;
    }
    for (const DeviceMenuEntry &entry : entries) {
        auto *action = new QAction(menuActionText(entry.caption), menu);
        action->setObjectName(entry.name);
        action->setData(entry.position);
        // The plain caption is kept beside the displayed text, which has gone through
        // menuActionText(); the question before clearing needs the plain one.
        action->setProperty("caption", entry.caption);
        action->setVisible(entry.visible);
        // A rebuild while commands are forbidden must not bring back enabled entries.
        action->setEnabled(commandsAllowed_);
        if (entry.ctrlDShortcut)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
        // The connection ends with the action, so the captured pointer is valid whenever the
        // lambda runs.
        connect(action, &QAction::triggered, this,
                [this, action, handler] { (this->*handler)(action); });
        menu->addAction(action);
    }
}

// Looks through all three menus and returns the first entry with exactly this name.
QAction *TDeviceCommandMenus::entry(const QString &name) const
{
    for (QMenu *menu : {miClearMemoryMain_, miDownloadDataMain_, miDownloadToFileMain_}) {
        for (QAction *action : menu->actions()) {
            if (action->objectName() == name)
                return action;
        }
    }
    return nullptr;
}

void TDeviceCommandMenus::setDownloadMenusEnabled(bool enabled)
{
    // A wish to enable has no effect while commands are forbidden; disabling works in either case.
    enabled = enabled && commandsAllowed_;
    miDownloadToFileMain_->setEnabled(enabled);
    miDownloadDataMain_->setEnabled(enabled);
    miDownloadToFileMain_->menuAction()->setEnabled(enabled);
    miDownloadDataMain_->menuAction()->setEnabled(enabled);
}

void TDeviceCommandMenus::setCommandsAllowed(bool allowed)
{
    // Stored before anything else, because setDownloadMenusEnabled() at the end combines its
    // argument with this flag.
    commandsAllowed_ = allowed;
    // The entries too: a disabled menu does not stop a shortcut (Ctrl+D) of its entry.
    for (QMenu *menu : {miClearMemoryMain_, miDownloadDataMain_, miDownloadToFileMain_}) {
        for (QAction *action : menu->actions())
            action->setEnabled(allowed);
    }
    miClearMemoryMain_->setEnabled(allowed);
    miClearMemoryMain_->menuAction()->setEnabled(allowed);
    setDownloadMenusEnabled(allowed);
}

bool TDeviceCommandMenus::downloadMenusEnabled() const
{
    // Counts as enabled only when both menus are; one disabled menu is enough for false.
    return miDownloadDataMain_->isEnabled() && miDownloadToFileMain_->isEnabled();
}

void TDeviceCommandMenus::showWarning(const QString &warning)
{
    // An empty text means there is nothing to report, so no dialog opens.
    if (!warning.isEmpty())
        dialogs_.warning(window_, warning);
}

void TDeviceCommandMenus::ClearMemoryItemClick(QAction *sender)
{
    // Accepts only entries whose name contains this part, such as "smiClearMemory_3"; a null or
    // foreign action does nothing.
    if (!sender || !sender->objectName().contains(QLatin1String("smiClearMemory_")))
        return;
    // Position and caption are read before the question opens, and the action is not touched after
    // it.
    const int position = positionOf(sender);
    const QString caption = sender->property("caption").toString();
    if (!dialogs_.confirm(window_, clearMemoryQuestion(position, caption)))
        return;
    showWarning(clearMemory(state_.messenger(), position).warning);
}

void TDeviceCommandMenus::DownloadDataItemClick(QAction *sender)
{
    if (!sender || !sender->objectName().contains(QLatin1String("smiDownloadData_")))
        return;
    const int position = positionOf(sender);
    const DeviceCommandOutcome outcome = startDownload(state_.messenger(), position);
    // Only a request that really went out is noted in the state.
    if (outcome.sent)
        state_.noteDownloadRequest(position);
    // Locked here, and unlocked again from outside through setDownloadMenusEnabled(true), as the
    // dispatcher binding does.
    if (outcome.disableDownloadMenus)
        setDownloadMenusEnabled(false);
    showWarning(outcome.warning);
}

void TDeviceCommandMenus::DownloadToFileItemClick(QAction *sender)
{
    const QString fileName =
        dialogs_.saveFileName(window_, DeviceTexts::saveDialogTitle(),
                              DeviceTexts::spreadsheetFilter(), QStringLiteral("xlsx"), {});
    // An empty file name ends the handler before any command is sent.
    if (fileName.isEmpty() || !sender ||
        !sender->objectName().contains(QLatin1String("smiDownloadToFile_")))
        return;
    const int position = positionOf(sender);
    const DeviceCommandOutcome outcome =
        startDownloadToFile(state_.messenger(), position, fileName);
    if (outcome.sent)
        state_.noteDownloadRequest(position);
    if (outcome.disableDownloadMenus)
        setDownloadMenusEnabled(false);
    // The position is optional: without one the grid keeps its current tab and focus.
    if (outcome.cardFocusPosition)
        grid_.focusCardOfDevice(*outcome.cardFocusPosition);
    showWarning(outcome.warning);
}

} // namespace desktop
