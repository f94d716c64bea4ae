#include "desktop/ui/main_window.h"

#include "db/schema.h"
#include "desktop/core/app/database_login.h"
#include "desktop/core/app/home_location.h"
#include "desktop/core/app/language.h"
#include "desktop/core/app/main_state.h"
#include "desktop/core/app/startup_decisions.h"
#include "desktop/core/devices/device_commands.h"
#include "desktop/core/devices/device_texts.h"
#include "desktop/core/update/program_restart.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop/ui/device_grid.h"
#include "desktop/ui/dispatcher_binding.h"
#include "desktop/ui/force_foreground.h"
#include "desktop/ui/link_status_panel.h"
#include "desktop/ui/main_actions.h"
#include "desktop/ui/program_update.h"
#include "desktop/ui/service_buttons.h"
#include "desktop/ui/service_startup.h"
#include "desktop/ui/splash_window.h"
#include "desktop/ui/tray_icon.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/firebird/database.h"
#include "platform/service_control/service_control.h"
#include "platform/service_control/service_task.h"
#include "platform/settings/command_switch.h"
#include "platform/version/version.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>

namespace desktop {

namespace {

constexpr int startupSplashMs = 2000;
constexpr int closeProgramMs = 100;
constexpr int checkMessageMs = 1000;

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
    language_ = std::make_unique<TLanguage>(
        QDir(context_.programFolder).filePath(QStringLiteral("Language")));

    setCentralWidget(geVeridane_);
    geVeridane_->setDataSources(state_->VeridanesDataSource(), state_->VeridanesDataSource2(),
                                state_->VeridanesDataSource3());
    deviceMenus_ = new TDeviceCommandMenus(*state_, *context_.dialogs, *geVeridane_, this);
    buildMenus();
    serviceButtons_ =
        new TServiceButtons(*this, *context_.dialogs, context_.runElevated, *actions_->toolBar());
    buildStatusBar();
    bindDispatcher(*this, state_->dispatcher());

    TLinkStatus &link = state_->linkStatus();
    connect(&link, &TLinkStatus::PanelStateChanged, paWinService_,
            &TLinkStatusPanel::setPanelState);
    connect(&link, &TLinkStatus::DownloadMenusEnabled, this, &TfrmMain::setDownloadMenusEnabled);
    connect(&link, &TLinkStatus::ServicePortSilent, this, &TfrmMain::servicePortSilent);
    connect(geVeridane_, &TDeviceGrid::activeViewChanged, this,
            &TfrmMain::geVeridaneActiveTabChanged);

    tiStartup_.setSingleShot(true);
    tiStartup_.setInterval(startupSplashMs);
    connect(&tiStartup_, &QTimer::timeout, this, &TfrmMain::tiStartupTimer);
    tiCloseProgram_.setSingleShot(true);
    tiCloseProgram_.setInterval(closeProgramMs);
    connect(&tiCloseProgram_, &QTimer::timeout, this, &TfrmMain::tiCloseProgramTimer);
    tiCheckMessage_.setSingleShot(true);
    tiCheckMessage_.setInterval(checkMessageMs);
    connect(&tiCheckMessage_, &QTimer::timeout, this, &TfrmMain::tiCheckMessageTimer);
    tiCheckMessage_.start();

    // Client area of 1073 by 578, centred.
    resize(1073, 578 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    retranslate();
}

TfrmMain::~TfrmMain()
{
    storeLayout();
    // The state closes the link and stops the receive thread before the list goes.
    const QStringList memo = state_->trace().meMsg();
    if (!memo.isEmpty())
        state_->trace().saveMemo(QDir(context_.programFolder)
                                     .filePath(QStringLiteral("Exception/Veridane_DebugMsg.txt")));
    state_.reset();
}

void TfrmMain::buildMenus()
{
    miFile_ = menuBar()->addMenu(QString());
    miLanguage_ = miFile_->addMenu(QString());
    auto *languages = new QActionGroup(this);
    aclChangeLanguageDE_ = miLanguage_->addAction(QString());
    aclChangeLanguageEN_ = miLanguage_->addAction(QString());
    for (QAction *action : {aclChangeLanguageDE_, aclChangeLanguageEN_}) {
        action->setCheckable(true);
        languages->addAction(action);
    }
    aclChangeLanguageDE_->setObjectName(QStringLiteral("aclChangeLanguageDE"));
    aclChangeLanguageEN_->setObjectName(QStringLiteral("aclChangeLanguageEN"));
    aclChangeLanguageDE_->setChecked(true);
    connect(aclChangeLanguageDE_, &QAction::triggered, this,
            [this] { aclChangeLanguage(QStringLiteral("DE")); });
    connect(aclChangeLanguageEN_, &QAction::triggered, this,
            [this] { aclChangeLanguage(QStringLiteral("EN")); });

    miFile_->addSeparator();
    actions_ = new TMainActions(this, mainActionHooks(*this, context_));
    actions_->addDialogEntries(miFile_);
    addToolBar(actions_->toolBar());
    miFile_->addMenu(deviceMenus_->miClearMemoryMain());
    miFile_->addMenu(deviceMenus_->miDownloadDataMain());
    miFile_->addMenu(deviceMenus_->miDownloadToFileMain());
    miFile_->addSeparator();
    actions_->addToolEntries(miFile_);
    update_ = new TProgramUpdate(this, programUpdateHooks());
    miFile_->insertAction(actions_->aclFirmwareUpdate(), update_->aclCheckForUpdate());

    miDebugMessages_ = miFile_->addMenu(QString());
    aclStoreDebugMessages_ = miDebugMessages_->addAction(QString());
    aclStoreDebugMessages_->setCheckable(true);
    aclClearDebugMessages_ = miDebugMessages_->addAction(QString());
    aclSaveDebugMessages_ = miDebugMessages_->addAction(QString());
    connect(aclStoreDebugMessages_, &QAction::triggered, this,
            &TfrmMain::aclStoreDebugMessagesExecute);
    connect(aclClearDebugMessages_, &QAction::triggered, this,
            &TfrmMain::aclClearDebugMessagesExecute);
    connect(aclSaveDebugMessages_, &QAction::triggered, this,
            &TfrmMain::aclSaveDebugMessagesExecute);
    miDebugMessages_->menuAction()->setVisible(false);

    miFile_->addSeparator();
    miExit_ = miFile_->addAction(QString());
    miExit_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(miExit_, &QAction::triggered, this, &TfrmMain::Beenden);
    trayIcon_ = new TTrayIcon(*this, [this] { Beenden(); });
}

void TfrmMain::buildStatusBar()
{
    paWinService_ = new TLinkStatusPanel(this);
    paProgress_ = new QLabel(this);
    paProgress_->setObjectName(QStringLiteral("paProgress"));
    dxZoomTrackBar_ = new QSlider(Qt::Horizontal, this);
    dxZoomTrackBar_->setObjectName(QStringLiteral("dxZoomTrackBar"));
    dxZoomTrackBar_->setRange(zoomSliderMinimum, zoomSliderMaximum);
    dxZoomTrackBar_->setValue(100);
    dxZoomTrackBar_->setMaximumWidth(160);
    statusBar()->addWidget(paWinService_);
    statusBar()->addWidget(paProgress_, 1);
    statusBar()->addPermanentWidget(dxZoomTrackBar_);
    connect(dxZoomTrackBar_, &QSlider::valueChanged, this,
            &TfrmMain::dxZoomTrackBarPropertiesChange);
    geVeridane_->setZoom(dxZoomTrackBar_->value());
}

void TfrmMain::retranslate()
{
    setWindowTitle(tr("Vyk-VeriDane-Visual"));
    miFile_->setTitle(tr("&Datei"));
    miLanguage_->setTitle(tr("Sprache"));
    aclChangeLanguageDE_->setText(tr("Deutsch"));
    aclChangeLanguageEN_->setText(tr("Englisch"));
    miDebugMessages_->setTitle(tr("Debug-Messages"));
    aclStoreDebugMessages_->setText(tr("Aufzeichnung aktivieren"));
    aclClearDebugMessages_->setText(tr("Lösche Aufzeichnung"));
    aclSaveDebugMessages_->setText(tr("Speichere Aufzeichnung"));
    miExit_->setText(tr("&Beenden"));
    actions_->retranslate();
    trayIcon_->retranslate();
    update_->retranslate();
    dxZoomTrackBar_->setToolTip(tr("Zoom"));
    paWinService_->retranslate();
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
    language_->deleteStaleFile(context_.programFile.isEmpty()
                                   ? QCoreApplication::applicationFilePath()
                                   : context_.programFile);

    // An update script left by an update runs before anything else reads the program folder;
    // when it replaced the program file, the new program starts in place of this one.
    const bool replaced = update_->runPendingUpdateScript();

    // Without a language folder there is no switch.
    miLanguage_->menuAction()->setVisible(language_->folderExists());

    // Started from a share, the program talks to the service of the share's computer.
    const HomeLocation home = homeLocation(context_.programFolder);
    isVeridaneMaster_ = home.isVeridaneMaster;
    if (!isVeridaneMaster_) {
        ServerName_ = home.serverName;
        if (!ServerName_.isEmpty())
            state_->setHost(ServerName_);
    }

    languageCode_ = context_.settings->language();
    const QString version = GetFileVersionText();
    const QString previous = context_.settings->exchangeVersion(version);
    const QUrl page =
        whatsNewPage(previous, version, languageCode_, context_.settings->whatsNewAddress());
    if (page.isValid() && context_.openUrl)
        context_.openUrl(page);
    languageId_ = TLanguage::languageId(languageCode_);

    miDebugMessages_->menuAction()->setVisible(hasSwitch(context_.arguments, "Test"));

    // After a replaced program file this one only ends (tiCloseProgram is running).
    bool closing = replaced;
    const bool updating = replaced || update_->startupCheck();
    if (!updating)
        chooseDatabaseAndConnect(closing);
    if (updating) {
        // No database work: the wizard ran (the program waits for its restart or the exit), or
        // the updated program starts in place of this one.
    } else if (closing) {
        tiCloseProgram_.start();
    } else if (!checkSchema()) {
        tiCloseProgram_.start();
        closing = true;
    } else {
        const bool serviceRuns = startService();
        loadDevices();
        state_->ConnectLink();
        // A service just started listens a few seconds later: its devices show at once then,
        // not only at the reconnect 15 s later.
        if (serviceRuns && isVeridaneMaster_)
            state_->linkStatus().WaitForServicePort();
    }

    if (language_->folderExists())
        applyLanguage(languageCode_);
    else
        language_->switchTo(QStringLiteral("DE")); // the program's texts stay German, Qt's too
    QGuiApplication::restoreOverrideCursor();
    tiStartup_.start();
    return !closing;
}

void TfrmMain::chooseDatabaseAndConnect(bool &closing)
{
    const DatabaseChoice choice = desktopDatabaseFile(context_.programFolder, context_.programName);
    databaseFile_ = choice.file;
    if (choice.needsChoice()) {
        const std::optional<int> chosen = context_.dialogs->chooseDatabase(
            this, choice.candidates, context_.settings->databaseChoice());
        if (chosen) {
            context_.settings->storeDatabaseChoice(*chosen);
            databaseFile_ = choice.candidates.at(*chosen);
        } else {
            closing = true;
        }
    }
    const fb::ConnectionParams params =
        desktopConnectionParams(state_->settings().database, databaseFile_);
    state_->setDatabase(params);
    state_->AddDebugMessage(QStringLiteral("Config FireDAC"));
    for (const QString &line : oParamsLines(params))
        state_->AddDebugMessage(QStringLiteral("oParams: ") + line);
}

bool TfrmMain::checkSchema()
{
    return checkSchemaAndUpgrade(serviceStartupContext(), *state_->database(), databaseFile_);
}

bool TfrmMain::startService()
{
    return startServiceAtStartup(serviceStartupContext());
}

void TfrmMain::servicePortSilent()
{
    // The folder may show the reason (the service opens no database); else the plain fact.
    QString text = serviceDatabaseProblem(context_.programFolder, state_->settings().database.file);
    if (text.isEmpty())
        text = servicePortSilentText(state_->settings().messageLinkPort);
    state_->AddDebugMessage(QStringLiteral("Service port silent: ") + text);
    MessageList2_.add(text);
}

TProgramUpdateHooks TfrmMain::programUpdateHooks()
{
    TProgramUpdateHooks hooks;
    hooks.programFolder = context_.programFolder;
    hooks.programFile = QCoreApplication::applicationFilePath();
    hooks.arguments = context_.arguments;
    hooks.elevationCommand = state_->settings().elevationCommand;
    hooks.secrets = state_->secrets();
    hooks.dialogs = context_.dialogs.get();
    // Dotted numbers as the control file has them ("Build" would make every offer newer).
    hooks.installedVersion = fileVersionText();
    if (context_.service)
        hooks.serviceStatus = [service = context_.service] {
            return service->status();
        };
    if (context_.runElevated) {
        hooks.stopService = [run = context_.runElevated] {
            return run(stopServiceTask);
        };
        hooks.startService = [run = context_.runElevated] {
            return run(startServiceTask);
        };
    }
    hooks.restartProgram = [this, file = hooks.programFile, arguments = hooks.arguments] {
        update::restartAfterExit(file, arguments.mid(1));
        tiCloseProgram_.start();
    };
    hooks.trace = [this](const QString &text) {
        state_->AddDebugMessage(text);
    };
    if (context_.adjustProgramUpdate)
        context_.adjustProgramUpdate(hooks);
    return hooks;
}

ServiceStartupContext TfrmMain::serviceStartupContext()
{
    ServiceStartupContext context;
    context.window = this;
    context.dialogs = context_.dialogs.get();
    context.service = context_.service.get();
    context.runElevated = context_.runElevated;
    if (!hasSwitch(context_.arguments, QStringLiteral("NoFront")))
        context.bringToFront = [this] {
            ForceForegroundWindow(this);
        };
    context.trace = [this](const QString &text) {
        state_->AddDebugMessage(text);
    };
    return context;
}

void TfrmMain::OptionsChanged()
{
    state_->SendMessage(QStringLiteral("-1,ChangeProperties,;"));
    state_->ClearDevices();
    // Unlike at start-up, the user who just changed the options is told why the load failed.
    if (const QString error = loadDevices(); !error.isEmpty() && context_.dialogs)
        context_.dialogs->error(this, error);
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
    if (!language_->switchTo(code) && code != QLatin1String("DE"))
        state_->AddDebugMessage(QStringLiteral("Language: no translation file for %1 in %2")
                                    .arg(code, language_->folder()));
    aclChangeLanguageEN_->setChecked(code == QLatin1String("EN"));
    aclChangeLanguageDE_->setChecked(code != QLatin1String("EN"));
    // Widgets get their LanguageChange event later; the window's own texts change now.
    retranslate();
}

void TfrmMain::aclChangeLanguage(const QString &code)
{
    applyLanguage(code);
    LocalizerLangSwitch(code);
}

void TfrmMain::LocalizerLangSwitch(const QString &code)
{
    // The service follows whether or not the grid texts could be translated.
    const bool english = code == QLatin1String("EN");
    state_->SendMessage(
        switchLanguageMessage(english ? QStringLiteral("EN") : QStringLiteral("DE")));
    languageId_ = english ? 2 : 1;
    languageCode_ = english ? QStringLiteral("EN") : QStringLiteral("DE");
    context_.settings->storeLanguage(languageCode_);
}

void TfrmMain::setSplash(TdlgStarting *splash)
{
    splash_ = splash;
}

void TfrmMain::closeSplash()
{
    if (!splash_)
        return;
    // Hidden at once: a deferred delete asked for inside an event before the program's event
    // loop runs is not carried out while that loop runs.
    splash_->hide();
    splash_->deleteLater();
    splash_.clear();
}

void TfrmMain::tiStartupTimer()
{
    closeSplash();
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
    restoreLayout();
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    closeSplash();
}

void TfrmMain::restoreLayout()
{
    const std::optional<WindowLayout> layout = context_.settings->windowLayout();
    layoutRestored_ = true;
    if (!layout)
        return;
    if (!layout->geometry.isEmpty())
        restoreGeometry(layout->geometry);
    if (layout->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    geVeridane_->setCardWidth(layout->cardWidth);
    geVeridane_->setOverviewCardWidth(layout->overviewCardWidth);
    dxZoomTrackBar_->setValue(layout->zoom);
}

void TfrmMain::storeLayout()
{
    if (!layoutRestored_)
        return;
    WindowLayout layout;
    layout.geometry = saveGeometry();
    layout.maximized = isMaximized();
    layout.cardWidth = geVeridane_->cardWidth();
    layout.overviewCardWidth = geVeridane_->overviewCardWidth();
    layout.zoom = dxZoomTrackBar_->value();
    context_.settings->storeWindowLayout(layout);
    context_.settings->sync();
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

void TfrmMain::geVeridaneActiveTabChanged(GridView view)
{
    switch (view) {
    case GridView::Overview:
        state_->VeridanesDataSource3().DataChanged();
        break;
    case GridView::Cards:
        state_->VeridanesDataSource2().DataChanged();
        break;
    case GridView::Table:
        state_->VeridanesDataSource().DataChanged();
        break;
    }
}

void TfrmMain::dxZoomTrackBarPropertiesChange(int position)
{
    geVeridane_->setZoom(position);
}

void TfrmMain::RefreshListViewNow()
{
    state_->VeridanesDataSource().DataChanged();
    if (geVeridane_->activeView() == GridView::Overview)
        state_->VeridanesDataSource3().DataChanged();
}

void TfrmMain::tiRefreshDataGridTimer()
{
    geVeridaneActiveTabChanged(geVeridane_->activeView());
}

void TfrmMain::setDownloadMenusEnabled()
{
    deviceMenus_->setDownloadMenusEnabled(true);
}

void TfrmMain::openServiceFile(const QUrl &file, const QString &errorText)
{
    setDownloadMenusEnabled();
    // The service writes the file into its own export folder, whatever name the user chose:
    // the user learns where it is.
    const QString where = tr("Die Messdaten wurden in der Datei %1 gespeichert.")
                              .arg(QDir::toNativeSeparators(file.toLocalFile()));
    const auto opened = [self = QPointer<TfrmMain>(this), where, errorText](bool ok) {
        if (!self)
            return;
        if (ok)
            self->MessageList1_.add(where);
        else
            self->showOpenFileError(errorText);
    };
    if (context_.openFile)
        context_.openFile(file.toLocalFile(), opened);
    else
        opened(context_.openUrl && context_.openUrl(file));
}

void TfrmMain::showOpenFileError(const QString &errorText)
{
    setDownloadMenusEnabled();
    // Raised by a service message: the box must not hold back the messages behind it. While
    // an error box is open, further texts wait among the service's error texts.
    MessageList2_.add(errorText, true);
    if (!errorBoxOpen_)
        openNextErrorBox({});
}

void TfrmMain::openNextErrorBox(std::function<void()> closed)
{
    if (MessageList2_.isEmpty()) {
        if (closed)
            closed();
        return;
    }
    errorBoxOpen_ = true;
    context_.dialogs->openError(this, MessageList2_.takeFirst(),
                                [self = QPointer<TfrmMain>(this), closed = std::move(closed)] {
                                    if (!self)
                                        return;
                                    self->errorBoxOpen_ = false;
                                    if (closed)
                                        closed();
                                });
}

void TfrmMain::tiCheckMessageTimer()
{
    // One box of each kind per tick; the next tick comes once they are closed.
    const auto closed = [self = QPointer<TfrmMain>(this)] {
        if (self && --self->checkMessageBoxesOpen_ == 0)
            self->tiCheckMessage_.start();
    };
    checkMessageBoxesOpen_ = 1; // held until both boxes are opened
    if (!MessageList1_.isEmpty()) {
        ++checkMessageBoxesOpen_;
        context_.dialogs->openInformation(this, MessageList1_.takeFirst(), closed);
    }
    // An error box opened by a failed "OpenFile" counts: never two error boxes at once.
    if (!MessageList2_.isEmpty() && !errorBoxOpen_) {
        ++checkMessageBoxesOpen_;
        openNextErrorBox(closed);
    }
    closed();
}

void TfrmMain::aclStoreDebugMessagesExecute()
{
    const bool store = aclStoreDebugMessages_->isChecked();
    state_->SendMessage(storeMsgToMemoMessage(store));
    state_->trace().setStoreMsgToMemo(store);
}

void TfrmMain::aclClearDebugMessagesExecute()
{
    state_->SendMessage(clearMemoMessage());
    state_->trace().clearMemo();
}

void TfrmMain::aclSaveDebugMessagesExecute()
{
    const QString fileName =
        context_.dialogs->saveFileName(this, tr("Sichere DebugMessages..."),
                                       tr("Debug-Messages (*.txt)"), QStringLiteral("txt"), {});
    if (fileName.isEmpty())
        return;
    const std::optional<QString> message = saveMemoMessage(fileName);
    if (!message) {
        context_.dialogs->warning(this, DeviceTexts::fileNameRefused(fileName));
        return;
    }
    state_->SendMessage(*message);
    const QFileInfo chosen(fileName);
    const QString ownFile = chosen.dir().filePath(QStringLiteral("Veridane_") + chosen.fileName());
    // The recording stays until it is saved: a failed save would otherwise lose it.
    if (QString error; !state_->trace().saveMemo(ownFile, &error)) {
        context_.dialogs->error(
            this, tr("Die Datei %1 konnte nicht geschrieben werden: %2").arg(ownFile, error));
        return;
    }
    state_->trace().clearMemo();
}

} // namespace desktop
