/*
 * Offers a submenu for switching the debug recording on or off, clearing it and saving it to a
 * text file. The menu keeps no recording of its own: each action passes the shared main state to a
 * function of the recording module, and only saving reports its outcome to the user. Titles are
 * empty until retranslate has run, and the submenu starts hidden.
 */
#include "desktop/ui/debug_messages_menu.h"

#include "desktop/core/app/debug_recording.h"
#include "desktop/core/devices/device_texts.h"
#include "desktop/ui/user_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace desktop {

// The parent menu owns this object, while state, dialogs and window are only referenced and must
// outlive it. The submenu is declared before the actions in the class, so it exists when their
// initialisers add them to it.
TDebugMessagesMenu::TDebugMessagesMenu(QMenu &parentMenu, TMainState &state, TUserDialogs &dialogs,
                                       QWidget &window)
    : QObject(&parentMenu)
    , state_(state)
    , dialogs_(dialogs)
    , window_(window)
    , miDebugMessages_(parentMenu.addMenu(QString()))
    , aclStoreDebugMessages_(miDebugMessages_->addAction(QString()))
    , aclClearDebugMessages_(miDebugMessages_->addAction(QString()))
    , aclSaveDebugMessages_(miDebugMessages_->addAction(QString()))
{
    aclStoreDebugMessages_->setCheckable(true);
    // triggered fires when the user activates the entry but not on setChecked, so setting the
    // check mark from code does not start or stop a recording.
    connect(aclStoreDebugMessages_, &QAction::triggered, this,
            &TDebugMessagesMenu::aclStoreDebugMessagesExecute);
    connect(aclClearDebugMessages_, &QAction::triggered, this,
            &TDebugMessagesMenu::aclClearDebugMessagesExecute);
    connect(aclSaveDebugMessages_, &QAction::triggered, this,
            &TDebugMessagesMenu::aclSaveDebugMessagesExecute);
    // Visibility belongs to the menu's action, which is the entry in the parent menu. A caller
    // shows it through menu()->menuAction().
    miDebugMessages_->menuAction()->setVisible(false);
}

// Looks the texts up anew on each call, so it has to run once after construction and again after a
// language change. The context is spelled out because the translations are filed under the main
// window's class, not this one.
void TDebugMessagesMenu::retranslate()
{
    miDebugMessages_->setTitle(QCoreApplication::translate("desktop::TfrmMain", "Debug-Messages"));
    aclStoreDebugMessages_->setText(
        QCoreApplication::translate("desktop::TfrmMain", "Aufzeichnung aktivieren"));
    aclClearDebugMessages_->setText(
        QCoreApplication::translate("desktop::TfrmMain", "Lösche Aufzeichnung"));
    aclSaveDebugMessages_->setText(
        QCoreApplication::translate("desktop::TfrmMain", "Speichere Aufzeichnung"));
}

void TDebugMessagesMenu::aclStoreDebugMessagesExecute()
{
    // Qt flips the check mark before it emits triggered, so isChecked is already the state the
    // user wants.
    storeDebugMessages(state_, aclStoreDebugMessages_->isChecked());
}

void TDebugMessagesMenu::aclClearDebugMessagesExecute()
{
    clearDebugMessages(state_);
}

void TDebugMessagesMenu::aclSaveDebugMessagesExecute()
{
    const QString fileName = dialogs_.saveFileName(
        &window_, QCoreApplication::translate("desktop::TfrmMain", "Sichere DebugMessages..."),
        QCoreApplication::translate("desktop::TfrmMain", "Debug-Messages (*.txt)"),
        QStringLiteral("txt"), {});
    // An empty name means no file was chosen, and nothing is saved or reported.
    if (fileName.isEmpty())
        return;
    const DebugMessagesSave saved = saveDebugMessages(state_, fileName);
    // Success stays silent. A refused name is a warning that quotes the name as entered; a failed
    // write is an error that quotes the file and the reason returned by the save.
    switch (saved.outcome) {
    case DebugMessagesSave::Saved:
        break;
    case DebugMessagesSave::NameRefused:
        dialogs_.warning(&window_, DeviceTexts::fileNameRefused(fileName));
        break;
    case DebugMessagesSave::WriteFailed:
        dialogs_.error(&window_,
                       QCoreApplication::translate(
                           "desktop::TfrmMain", "Die Datei %1 konnte nicht geschrieben werden: %2")
                           .arg(saved.file, saved.error));
        break;
    }
}

} // namespace desktop
