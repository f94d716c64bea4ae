/*
 * Builds the file menu in a fixed order from its own language, debug and exit entries and from
 * actions that other objects supply. Language and exit clicks leave as the signals languageChosen
 * and exitChosen; nothing is switched or closed here. Titles stay empty until retranslate() runs.
 */
#include "desktop/ui/main_menu.h"

#include "desktop/ui/debug_messages_menu.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop/ui/main_actions.h"
#include "desktop/ui/program_update.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace desktop {

// Each initialiser uses an earlier member. C++ initialises in declaration order, so the class must
// declare miFile_ before miLanguage_, and that before the two language actions.
TMainMenu::TMainMenu(QMainWindow &window, TMainActions &actions, TDeviceCommandMenus &deviceMenus,
                     TProgramUpdate &update, TMainState &state, TUserDialogs &dialogs)
    : QObject(&window)
    , miFile_(window.menuBar()->addMenu(QString()))
    , miLanguage_(miFile_->addMenu(QString()))
    , aclChangeLanguageDE_(miLanguage_->addAction(QString()))
    , aclChangeLanguageEN_(miLanguage_->addAction(QString()))
{
    // An action group is exclusive by default, so choosing one language unticks the other.
    auto *languages = new QActionGroup(this);
    for (QAction *action : {aclChangeLanguageDE_, aclChangeLanguageEN_}) {
        action->setCheckable(true);
        languages->addAction(action);
    }
    aclChangeLanguageDE_->setObjectName(QStringLiteral("aclChangeLanguageDE"));
    aclChangeLanguageEN_->setObjectName(QStringLiteral("aclChangeLanguageEN"));
    aclChangeLanguageDE_->setChecked(true);
    connect(aclChangeLanguageDE_, &QAction::triggered, this,
            [this] { emit languageChosen(QStringLiteral("DE")); });
    connect(aclChangeLanguageEN_, &QAction::triggered, this,
            [this] { emit languageChosen(QStringLiteral("EN")); });

    miFile_->addSeparator();
    actions.addDialogEntries(miFile_);
    miFile_->addMenu(deviceMenus.miClearMemoryMain());
    miFile_->addMenu(deviceMenus.miDownloadDataMain());
    miFile_->addMenu(deviceMenus.miDownloadToFileMain());
    miFile_->addSeparator();
    actions.addToolEntries(miFile_);
    // Must follow addToolEntries(): if the firmware entry were not in the menu yet, the update
    // check would land at the end.
    miFile_->insertAction(actions.aclFirmwareUpdate(), update.aclCheckForUpdate());

    debugMessages_ = new TDebugMessagesMenu(*miFile_, state, dialogs, window);

    miFile_->addSeparator();
    miExit_ = miFile_->addAction(QString());
    miExit_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(miExit_, &QAction::triggered, this, &TMainMenu::exitChosen);
}

QMenu *TMainMenu::debugMenu() const
{
    return debugMessages_->menu();
}

// Any code other than exactly "EN" ticks German, so "en" does too. setChecked() does not emit
// triggered, so this cannot send languageChosen back to the caller.
void TMainMenu::checkLanguage(const QString &code)
{
    aclChangeLanguageEN_->setChecked(code == QLatin1String("EN"));
    aclChangeLanguageDE_->setChecked(code != QLatin1String("EN"));
}

void TMainMenu::retranslate()
{
    // The context is spelled out because tr() would search under this class instead of the main
    // window's translations.
    miFile_->setTitle(QCoreApplication::translate("desktop::TfrmMain", "&Datei"));
    miLanguage_->setTitle(QCoreApplication::translate("desktop::TfrmMain", "Sprache"));
    aclChangeLanguageDE_->setText(QCoreApplication::translate("desktop::TfrmMain", "Deutsch"));
    aclChangeLanguageEN_->setText(QCoreApplication::translate("desktop::TfrmMain", "Englisch"));
    debugMessages_->retranslate();
    miExit_->setText(QCoreApplication::translate("desktop::TfrmMain", "&Beenden"));
}

} // namespace desktop
