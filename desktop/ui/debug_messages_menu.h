#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace desktop {

class TMainState;
class TUserDialogs;

// The "Debug-Messages" menu of the main window: the user records the debug trace, here and in
// the service, clears the recording and saves it.
class TDebugMessagesMenu : public QObject
{
    Q_OBJECT

public:
    // Added to `parentMenu`, hidden until shown.
    TDebugMessagesMenu(QMenu &parentMenu, TMainState &state, TUserDialogs &dialogs,
                       QWidget &window);

    QMenu *menu() const { return miDebugMessages_; }
    void retranslate();

private:
    void aclStoreDebugMessagesExecute();
    void aclClearDebugMessagesExecute();
    void aclSaveDebugMessagesExecute();

    TMainState &state_;
    TUserDialogs &dialogs_;
    QWidget &window_;
    QMenu *miDebugMessages_;
    QAction *aclStoreDebugMessages_;
    QAction *aclClearDebugMessages_;
    QAction *aclSaveDebugMessages_;
};

} // namespace desktop
