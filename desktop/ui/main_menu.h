#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;

namespace desktop {

class TDebugMessagesMenu;
class TDeviceCommandMenus;
class TMainActions;
class TMainState;
class TProgramUpdate;
class TUserDialogs;

// The main window's "Datei" menu: the language switch, the dialogs, the device commands, the
// tools with the program update, the debug messages and the exit.
class TMainMenu : public QObject
{
    Q_OBJECT

public:
    TMainMenu(QMainWindow &window, TMainActions &actions, TDeviceCommandMenus &deviceMenus,
              TProgramUpdate &update, TMainState &state, TUserDialogs &dialogs);

    QMenu *languageMenu() const { return miLanguage_; }
    QMenu *debugMenu() const;
    // Marks the entry of the language in use ("EN", German for any other code).
    void checkLanguage(const QString &code);
    void retranslate();

signals:
    void languageChosen(const QString &code);
    void exitChosen();

private:
    QMenu *miFile_;
    QMenu *miLanguage_;
    QAction *aclChangeLanguageDE_;
    QAction *aclChangeLanguageEN_;
    TDebugMessagesMenu *debugMessages_;
    QAction *miExit_;
};

} // namespace desktop
