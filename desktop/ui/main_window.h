#pragma once

#include "desktop/core/app/desktop_settings.h"
#include "desktop/core/devices/grid_items.h"
#include "desktop/core/dispatch/service_text_queue.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QMenu;
class QSlider;
class ServiceControl;

namespace desktop {

class TMainState;
class TLanguageChoice;
class TUserDialogs;
class TGridRefresh;
class TMainMenu;
class TMainStatusBar;
class TServiceMessageBoxes;
class TStartupSplash;
class TWindowLayoutKeeper;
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
// status bar. FormCreate runs the start-up sequence; the destructor tears down in order. The
// window wires its parts together; what they decide lives in desktop/core.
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
    // reads its devices again; the devices shown stay while the database cannot be read.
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
    int LanguageID() const;

    TMainState &state() { return *state_; }
    TDeviceGrid &grid() { return *geVeridane_; }
    TLinkStatusPanel &paWinService();
    TDeviceCommandMenus &deviceMenus() { return *deviceMenus_; }
    TMainActions &actions() { return *actions_; }
    TServiceButtons &serviceButtons() { return *serviceButtons_; }
    TTrayIcon &trayIcon() { return *trayIcon_; }
    TProgramUpdate &programUpdate() { return *update_; }
    QSlider &zoomSlider();
    QMenu *languageMenu() const;
    QMenu *debugMenu() const;
    // The service's texts waiting for their boxes ("ShowMessage", "ShowMessageError").
    QStringList MessageList1() const;
    QStringList MessageList2() const;
    bool isVeridaneMaster() const { return isVeridaneMaster_; }
    QString databaseFile() const { return databaseFile_; }
    bool closingRequested() const { return tiCloseProgram_.isActive() || AllowClose_; }

signals:
    // The start-up ended in a close (tiCloseProgram): the program ends.
    void programEnds();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void FormActivate();
    void tiCloseProgramTimer();
    void applyLanguage(const QString &code);
    // Returns the error that ended the load, or "".
    QString loadDevices();
    // Another database than the service's: its devices without live state, no device commands,
    // and the user told why, once.
    void limitLiveStateToServiceDatabase();

    TStartupContext context_;
    std::unique_ptr<TMainState> state_;
    std::unique_ptr<TLanguageChoice> language_;
    std::unique_ptr<TGridRefresh> refresh_;
    TDeviceGrid *geVeridane_;
    TDeviceCommandMenus *deviceMenus_ = nullptr;
    TMainActions *actions_ = nullptr;
    TServiceButtons *serviceButtons_ = nullptr;
    TProgramUpdate *update_ = nullptr;
    TMainMenu *menu_ = nullptr;
    TMainStatusBar *statusBar_ = nullptr;
    TTrayIcon *trayIcon_ = nullptr;
    TServiceMessageBoxes *boxes_ = nullptr;
    std::unique_ptr<TWindowLayoutKeeper> layout_;
    TStartupSplash *splash_ = nullptr;

    bool isVeridaneMaster_ = true;
    QString ServerName_;
    QString databaseFile_;
    bool AllowClose_ = false;
    bool firstActivation_ = true;

    QTimer tiCloseProgram_;
};

} // namespace desktop
