#pragma once

#include "desktop/core/app/desktop_settings.h"
#include "desktop/core/devices/grid_items.h"
#include "desktop/core/dispatch/service_text_queue.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class ServiceControl;

namespace desktop {

class TMainState;
class TLanguage;
class TUserDialogs;
class TDeviceGrid;
class TDeviceCommandMenus;
class TLinkStatusPanel;
class TdlgStarting;
struct ServiceStartupContext;
struct TProgramUpdateHooks;
class TMainActions;
class TServiceButtons;
class TTrayIcon;
class TProgramUpdate;

// What the program entry hands the main window.
struct TStartupContext
{
    QString programFolder;
    QString programFile; // unset: this process's program file
    QStringList arguments;
    QString programName = QStringLiteral("VeriDane");
    std::shared_ptr<TDesktopSettings> settings;
    std::shared_ptr<TUserDialogs> dialogs;
    // Opens a web page or file with the desktop's default program.
    std::function<bool(const QUrl &)> openUrl;
    // Opens a file the service wrote and reports whether that worked (the opener's result);
    // unset: openUrl.
    std::function<void(const QString &file, std::function<void(bool)> done)> openFile;
    // The service and the elevated task that starts or stops it; unset: not controllable.
    std::shared_ptr<ServiceControl> service;
    std::function<quint32(const QString &task)> runElevated;
    // Tests adjust the program update (its server, the restart).
    std::function<void(TProgramUpdateHooks &)> adjustProgramUpdate;
};

// The main window "TfrmMain": the device grids, the device commands, the link panel in the
// status bar. FormCreate runs the start-up sequence; the destructor tears down in order.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(TStartupContext context, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The start-up sequence. Returns false when the program is to end (database choice
    // cancelled, schema not current): tiCloseProgram then closes the window.
    bool FormCreate();
    // After the options changed: the service reloads ("-1,ChangeProperties,;"), and the window
    // reads its devices again (ClearDevices, LoadDevices).
    void OptionsChanged();

    // The splash window the program entry shows; closed at the first activation or 2 s after
    // the start-up, whichever comes first.
    void setSplash(TdlgStarting *splash);

    // The exit command: the window closes and the program ends.
    void Beenden();

    // A later start asked to bring this window to the front.
    void ApplicationActivate();

    // The language switch of the menu: "DE" or "EN".
    void aclChangeLanguage(const QString &code);
    void LocalizerLangSwitch(const QString &code);
    int LanguageID() const { return languageId_; }

    TMainState &state() { return *state_; }
    TDeviceGrid &grid() { return *geVeridane_; }
    TLinkStatusPanel &paWinService() { return *paWinService_; }
    TDeviceCommandMenus &deviceMenus() { return *deviceMenus_; }
    TMainActions &actions() { return *actions_; }
    TServiceButtons &serviceButtons() { return *serviceButtons_; }
    TTrayIcon &trayIcon() { return *trayIcon_; }
    TProgramUpdate &programUpdate() { return *update_; }
    QSlider &zoomSlider() { return *dxZoomTrackBar_; }
    QMenu *languageMenu() const { return miLanguage_; }
    QMenu *debugMenu() const { return miDebugMessages_; }
    QStringList MessageList1() const { return MessageList1_.texts(); }
    QStringList MessageList2() const { return MessageList2_.texts(); }
    bool isVeridaneMaster() const { return isVeridaneMaster_; }
    QString ServerName() const { return ServerName_; }
    QString databaseFile() const { return databaseFile_; }
    bool closingRequested() const { return tiCloseProgram_.isActive() || AllowClose_; }

    // Bound to the dispatcher (dispatcher_binding.cpp) and the link status.
    void queueInformation(const QString &text) { MessageList1_.add(text); }
    void queueError(const QString &text) { MessageList2_.add(text); }
    // The service does device work again: a reason it could not, shown before, is news again.
    void serviceWorks() { MessageList2_.forgetShown(); }
    void setDownloadMenusEnabled();
    void RefreshListViewNow();
    void tiRefreshDataGridTimer();
    void openServiceFile(const QUrl &file, const QString &errorText);
    void showOpenFileError(const QString &errorText);

signals:
    // The start-up ended in a close (tiCloseProgram): the program ends.
    void programEnds();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void retranslate();
    void FormActivate();
    void geVeridaneActiveTabChanged(GridView view);
    void dxZoomTrackBarPropertiesChange(int position);
    void tiCheckMessageTimer();
    // Opens the box of the next waiting error text; `closed` runs when it is closed.
    void openNextErrorBox(std::function<void()> closed);
    void tiStartupTimer();
    void tiCloseProgramTimer();
    void closeSplash();
    void storeLayout();
    void restoreLayout();
    void applyLanguage(const QString &code);

    // Start-up steps.
    void chooseDatabaseAndConnect(bool &closing);
    bool checkSchema();
    // Whether the service runs now.
    bool startService();
    // The running service's port stayed silent through the wait: tell the user why, once.
    void servicePortSilent();
    ServiceStartupContext serviceStartupContext();
    TProgramUpdateHooks programUpdateHooks();
    // Returns the error that ended the load, or "".
    QString loadDevices();

    void aclStoreDebugMessagesExecute();
    void aclClearDebugMessagesExecute();
    void aclSaveDebugMessagesExecute();

    TStartupContext context_;
    std::unique_ptr<TMainState> state_;
    std::unique_ptr<TLanguage> language_;
    TDeviceGrid *geVeridane_;
    TDeviceCommandMenus *deviceMenus_ = nullptr;
    TMainActions *actions_ = nullptr;
    TServiceButtons *serviceButtons_ = nullptr;
    TProgramUpdate *update_ = nullptr;
    TLinkStatusPanel *paWinService_ = nullptr;
    QLabel *paProgress_ = nullptr;
    QSlider *dxZoomTrackBar_ = nullptr;
    QMenu *miFile_ = nullptr;
    QMenu *miLanguage_ = nullptr;
    QAction *aclChangeLanguageDE_ = nullptr;
    QAction *aclChangeLanguageEN_ = nullptr;
    QMenu *miDebugMessages_ = nullptr;
    QAction *aclStoreDebugMessages_ = nullptr;
    QAction *aclClearDebugMessages_ = nullptr;
    QAction *aclSaveDebugMessages_ = nullptr;
    QAction *miExit_ = nullptr;
    TTrayIcon *trayIcon_ = nullptr;
    QPointer<TdlgStarting> splash_;

    TServiceTextQueue MessageList1_;
    TServiceTextQueue MessageList2_{true};
    QString languageCode_ = QStringLiteral("DE");
    int languageId_ = 0;
    bool isVeridaneMaster_ = true;
    QString ServerName_;
    QString databaseFile_;
    bool AllowClose_ = false;
    bool firstActivation_ = true;
    bool layoutRestored_ = false;
    // Boxes of the current tiCheckMessage round still open; the next round waits for them.
    int checkMessageBoxesOpen_ = 0;
    // One error box at a time, whoever opens it (the tick or an "OpenFile" that failed).
    bool errorBoxOpen_ = false;

    QTimer tiStartup_;
    QTimer tiCloseProgram_;
    QTimer tiCheckMessage_;
};

} // namespace desktop
