#include "desktop/ui/main_window.h"

#include "desktop/core/app/database_selection.h"
#include "desktop/core/app/home_location.h"
#include "desktop/core/app/language_choice.h"
#include "desktop/core/app/main_state.h"
#include "desktop/core/app/service_database.h"
#include "desktop/core/app/startup_decisions.h"
#include "desktop/core/devices/grid_refresh.h"
#include "desktop/core/dispatch/service_message_boxes.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop/ui/device_grid.h"
#include "desktop/ui/dispatcher_binding.h"
#include "desktop/ui/force_foreground.h"
#include "desktop/ui/link_status_panel.h"
#include "desktop/ui/main_actions.h"
#include "desktop/ui/main_menu.h"
#include "desktop/ui/main_status_bar.h"
#include "desktop/ui/main_window_hooks.h"
#include "desktop/ui/program_update.h"
#include "desktop/ui/service_buttons.h"
#include "desktop/ui/service_startup.h"
#include "desktop/ui/startup_splash.h"
#include "desktop/ui/tray_icon.h"
#include "desktop/ui/user_dialogs.h"
#include "desktop/ui/window_layout_keeper.h"
#include "platform/settings/command_switch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>

namespace desktop {

namespace {

constexpr int closeProgramMs = 100;

} // namespace

TfrmMain::TfrmMain(TStartupContext context, QWidget *parent)
    : QMainWindow(parent)
    , context_(std::move(context))
    , geVeridane_(new TDeviceGrid(this))
{
    setObjectName(QStringLiteral("frmMain"));
    if (!context_.settings)
        context_.settings = std::make_shared<TDesktopSettings>();
    if (!context_.dialogs)
        context_.dialogs = std::make_shared<TScreenDialogs>();

    // The receive pipeline and the device list exist before anything can arrive.
    state_ = std::make_unique<TMainState>(context_.programFolder,
                                          VeridaneSettings::loadFromFolder(context_.programFolder));
    language_ = std::make_unique<TLanguageChoice>(
        QDir(context_.programFolder).filePath(QStringLiteral("Language")), *context_.settings);
    refresh_ = std::make_unique<TGridRefresh>(state_->VeridanesDataSource(),
                                              state_->VeridanesDataSource2(),
                                              state_->VeridanesDataSource3());

    setCentralWidget(geVeridane_);
    geVeridane_->setDataSources(state_->VeridanesDataSource(), state_->VeridanesDataSource2(),
                                state_->VeridanesDataSource3());
    deviceMenus_ = new TDeviceCommandMenus(*state_, *context_.dialogs, *geVeridane_, this);
    actions_ = new TMainActions(this, mainActionHooks(*this, context_));
    addToolBar(actions_->toolBar());
    update_ = new TProgramUpdate(
        this, programUpdateHooks(context_, *state_, [this] { tiCloseProgram_.start(); }));
    menu_ = new TMainMenu(*this, *actions_, *deviceMenus_, *update_, *state_, *context_.dialogs);
    connect(menu_, &TMainMenu::languageChosen, this, &TfrmMain::aclChangeLanguage);
    connect(menu_, &TMainMenu::exitChosen, this, &TfrmMain::Beenden);
    trayIcon_ = new TTrayIcon(*this, [this] { Beenden(); });
    serviceButtons_ =
        new TServiceButtons(*this, *context_.dialogs, context_.runElevated, *actions_->toolBar());
    statusBar_ = new TMainStatusBar(*this, *geVeridane_);
    layout_ = std::make_unique<TWindowLayoutKeeper>(*this, *geVeridane_, statusBar_->zoomSlider(),
                                                    *context_.settings);

    // Boxes open with the window as their parent while it exists.
    const auto openBox = [self = QPointer<TfrmMain>(this)](auto open) {
        return [self, open](const QString &text, std::function<void()> closed) {
            if (self)
                (self->context_.dialogs.get()->*open)(self, text, std::move(closed));
        };
    };
    boxes_ = new TServiceMessageBoxes(
        {openBox(&TUserDialogs::openInformation), openBox(&TUserDialogs::openError)},
        TServiceMessageBoxes::checkMessageInterval, this);
    bindDispatcher(state_->dispatcher(),
                   {*boxes_, *refresh_, *geVeridane_, *deviceMenus_, serviceFileOpener(context_)},
                   *this);

    TLinkStatus &link = state_->linkStatus();
    connect(&link, &TLinkStatus::PanelStateChanged, &paWinService(),
            &TLinkStatusPanel::setPanelState);
    connect(&link, &TLinkStatus::PanelStateChanged, boxes_, [boxes = boxes_](LinkPanelState s) {
        if (s == LinkPanelState::Offline)
            boxes->linkLost();
    });
    connect(&link, &TLinkStatus::DownloadMenusEnabled, deviceMenus_,
            [menus = deviceMenus_] { menus->setDownloadMenusEnabled(true); });
    connect(&link, &TLinkStatus::ServicePortSilent, this, [this] {
        // The folder may show the reason (the service opens no database); else the plain fact.
        const QString text =
            servicePortSilentMessage(context_.programFolder, state_->settings().database.file,
                                     state_->settings().messageLinkPort);
        state_->AddDebugMessage(QStringLiteral("Service port silent: ") + text);
        boxes_->queueError(text);
    });
    // Unlike at start-up, the user who just changed the options is told why a read failed.
    connect(&state_->deviceReload(), &TDeviceReload::DevicesRead, this,
            [this](const LoadDevicesResult &result) {
                deviceMenus_->rebuild(result.menus);
                if (!result.ok())
                    context_.dialogs->error(this, result.error);
            });
    connect(&state_->deviceReload(), &TDeviceReload::DevicesUnreadable, this,
            [this](const QString &text) { context_.dialogs->error(this, text); });
    connect(geVeridane_, &TDeviceGrid::activeViewChanged, this,
            [this](GridView view) { refresh_->geVeridaneActiveTabChanged(view); });

    splash_ = new TStartupSplash(this);
    tiCloseProgram_.setSingleShot(true);
    tiCloseProgram_.setInterval(closeProgramMs);
    connect(&tiCloseProgram_, &QTimer::timeout, this, &TfrmMain::tiCloseProgramTimer);

    // Client area of 1073 by 578, centred.
    resize(1073, 578 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    retranslate();
}

TfrmMain::~TfrmMain()
{
    layout_->store();
    // The state closes the link and stops the receive thread before the list goes.
    const QStringList memo = state_->trace().meMsg();
    if (!memo.isEmpty())
        state_->trace().saveMemo(QDir(context_.programFolder)
                                     .filePath(QStringLiteral("Exception/Veridane_DebugMsg.txt")));
    state_.reset();
}

int TfrmMain::LanguageID() const
{
    return language_->LanguageID();
}

TLinkStatusPanel &TfrmMain::paWinService()
{
    return statusBar_->paWinService();
}

QSlider &TfrmMain::zoomSlider()
{
    return statusBar_->zoomSlider();
}

QMenu *TfrmMain::languageMenu() const
{
    return menu_->languageMenu();
}

QMenu *TfrmMain::debugMenu() const
{
    return menu_->debugMenu();
}

QStringList TfrmMain::MessageList1() const
{
    return boxes_->MessageList1();
}

QStringList TfrmMain::MessageList2() const
{
    return boxes_->MessageList2();
}

void TfrmMain::retranslate()
{
    setWindowTitle(tr("Vyk-VeriDane-Visual"));
    menu_->retranslate();
    actions_->retranslate();
    trayIcon_->retranslate();
    update_->retranslate();
    statusBar_->retranslate();
    serviceButtons_->retranslate();
    deviceMenus_->retranslate();
    geVeridane_->retranslate();
    for (TVeridanesDataSource *source :
         {&state_->VeridanesDataSource(), &state_->VeridanesDataSource2(),
          &state_->VeridanesDataSource3()})
        source->retranslate();
}

void TfrmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

bool TfrmMain::FormCreate()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The receive thread runs from the start; the link opens last.
    state_->pipeline().Start();
    // A language file older than the program belongs to an earlier version.
    language_->language().deleteStaleFile(context_.programFile.isEmpty()
                                              ? QCoreApplication::applicationFilePath()
                                              : context_.programFile);

    // An update script left by an update runs before anything else reads the program folder;
    // when it replaced the program file, the new program starts in place of this one.
    const bool replaced = update_->runPendingUpdateScript();

    // Without a language folder there is no switch.
    menu_->languageMenu()->menuAction()->setVisible(language_->language().folderExists());

    // Started from a share, the program talks to the service of the share's computer.
    const HomeLocation home = homeLocation(context_.programFolder);
    isVeridaneMaster_ = home.isVeridaneMaster;
    if (!isVeridaneMaster_) {
        ServerName_ = home.serverName;
        if (!ServerName_.isEmpty())
            state_->setHost(ServerName_);
    }

    language_->readStored();
    const QString version = GetFileVersionText();
    const QString previous = context_.settings->exchangeVersion(version);
    const QUrl page =
        whatsNewPage(previous, version, language_->code(), context_.settings->whatsNewAddress());
    if (page.isValid() && context_.openUrl)
        context_.openUrl(page);

    menu_->debugMenu()->menuAction()->setVisible(hasSwitch(context_.arguments, "Test"));

    // After a replaced program file this one only ends (tiCloseProgram is running).
    bool closing = replaced;
    const bool updating = replaced || update_->startupCheck();
    if (!updating) {
        const DatabaseSelection database = selectDesktopDatabase(
            context_.programFolder, context_.programName, *context_.settings,
            [this](const QStringList &files, std::optional<int> remembered) {
                return context_.dialogs->chooseDatabase(this, files, remembered);
            });
        databaseFile_ = database.file;
        closing = closing || database.cancelled;
        useDesktopDatabase(*state_, databaseFile_);
    }
    if (updating) {
        // No database work: the wizard ran (the program waits for its restart or the exit), or
        // the updated program starts in place of this one.
    } else if (closing) {
        tiCloseProgram_.start();
    } else if (!checkSchemaAndUpgrade(serviceStartupContext(*this, context_, *state_),
                                      *state_->database(), databaseFile_)) {
        tiCloseProgram_.start();
        closing = true;
    } else {
        ServiceStartupContext startup = serviceStartupContext(*this, context_, *state_);
        startup.linkReachesThisService = isVeridaneMaster_;
        const bool serviceRuns = startServiceAtStartup(startup);
        limitLiveStateToServiceDatabase();
        loadDevices();
        state_->ConnectLink();
        // A service just started listens a few seconds later: its devices show at once then,
        // not only at the reconnect 15 s later.
        if (serviceRuns && isVeridaneMaster_)
            state_->linkStatus().WaitForServicePort();
    }

    if (language_->language().folderExists())
        applyLanguage(language_->code());
    else
        language_->language().switchTo(
            QStringLiteral("DE")); // the program's texts stay German, Qt's too
    QGuiApplication::restoreOverrideCursor();
    splash_->startupEnded();
    return !closing;
}

void TfrmMain::limitLiveStateToServiceDatabase()
{
    const QString configured = state_->settings().database.file;
    if (isServiceDatabase(context_.programFolder, configured, databaseFile_))
        return;
    // The service names its devices by their place in its own list: applied to this list they
    // would show other devices' values, and commands would reach other devices.
    state_->setServiceDevicesShown(false);
    deviceMenus_->setCommandsAllowed(false);
    const QString text = notServiceDatabaseText(
        databaseFile_, serviceDatabaseFileOf(context_.programFolder, configured));
    state_->AddDebugMessage(QStringLiteral("Not the service's database: ") + text);
    context_.dialogs->information(this, text);
}

void TfrmMain::OptionsChanged()
{
    state_->SendMessage(QStringLiteral("-1,ChangeProperties,;"));
    // The devices shown stay until a full list is read (DevicesRead, DevicesUnreadable).
    state_->ReloadDevices();
}

QString TfrmMain::loadDevices()
{
    const LoadDevicesResult result = state_->LoadDevices();
    deviceMenus_->rebuild(result.menus);
    if (!result.ok())
        state_->AddDebugMessage(QStringLiteral("LoadDevices: %1").arg(result.error));
    // The options choose a skin and a scroll bar style; Qt's own style stays.
    return result.error;
}

void TfrmMain::applyLanguage(const QString &code)
{
    if (!language_->install(code))
        state_->AddDebugMessage(QStringLiteral("Language: no translation file for %1 in %2")
                                    .arg(code, language_->language().folder()));
    menu_->checkLanguage(code);
    // Widgets get their LanguageChange event later; the window's own texts change now.
    retranslate();
}

void TfrmMain::aclChangeLanguage(const QString &code)
{
    applyLanguage(code);
    state_->SendMessage(language_->LocalizerLangSwitch(code));
}

void TfrmMain::setSplash(TdlgStarting *splash)
{
    splash_->setSplash(splash);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (firstActivation_) {
        firstActivation_ = false;
        FormActivate();
    }
}

void TfrmMain::FormActivate()
{
    layout_->restore();
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    splash_->close();
}

void TfrmMain::ApplicationActivate()
{
    state_->AddDebugMessage(QStringLiteral("Activation: a second start brings the window to the "
                                           "front"));
    show();
    ForceForegroundWindow(this);
}

void TfrmMain::Beenden()
{
    AllowClose_ = true;
    close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Closing always succeeds; a close by the user hides the window first.
    if (!AllowClose_)
        hide();
    event->accept();
}

void TfrmMain::tiCloseProgramTimer()
{
    AllowClose_ = true;
    close();
    emit programEnds();
}

} // namespace desktop
