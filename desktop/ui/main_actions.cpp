/*
 * Turns the main window's menu and toolbar commands into dialogs and program starts. Everything
 * outside is reached through TMainActionHooks: mainActionHooks() fills them from the running
 * window, and the TMainActions constructor adds defaults for a few that are still empty. The
 * handlers ask for the connection parameters at the moment of the click and do nothing when there
 * are none, so no database connection is held between dialogs. The actions have no texts until
 * retranslate() runs.
 */
#include "desktop/ui/main_actions.h"

#include "desktop/core/app/main_state.h"
#include "desktop/core/app/startup_decisions.h"
#include "desktop/settings_editor/ui/editor_binding.h"
#include "desktop/settings_editor/ui/settings_editor_dialog.h"
#include "desktop/ui/charts/graph_dialog.h"
#include "desktop/ui/log_dialogs.h"
#include "desktop/ui/main_window.h"
#include "desktop/ui/options_dialog.h"
#include "desktop/ui/report_mails.h"
#include "desktop/ui/user_dialogs.h"
#include "desktop/ui/values_dialog.h"
#include "platform/firebird/database.h"
#include "platform/service_control/service_control.h"
#include "platform/service_control/service_task.h"
#include "platform/settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStyle>
#include <QToolBar>

namespace desktop {

// The lambdas hold the window by reference, so they must not be called once it is gone. What comes
// from the context is captured by value, so the context itself need not outlive this call.
TMainActionHooks mainActionHooks(TfrmMain &window, const TStartupContext &context)
{
    TMainActionHooks hooks;
    hooks.programFolder = context.programFolder;
    hooks.database = [&window] {
        return window.state().database();
    };
    hooks.languageId = [&window] {
        return window.LanguageID();
    };
    hooks.secrets = [&window] {
        return window.state().secrets();
    };
    // Builds a fresh environment for every opening of the editor. Without connection parameters it
    // returns silently.
    hooks.settingsEditor = [&window, folder = context.programFolder, dialogs = context.dialogs,
                            user = context.settings](QWidget *parent) {
        const std::optional<fb::ConnectionParams> params = window.state().database();
        if (!params)
            return;
        // The editor gets only a pointer to this local object, which works because
        // ExecSettingsEditor returns after the editor has ended. The connection is not opened
        // here.
        fb::Database database(*params);
        settings_editor::EditorEnvironment environment;
        environment.database = &database;
        environment.devices = &window.state().VeridaneList();
        environment.sendMessage = [&window](const QString &message) {
            return window.state().SendMessage(message);
        };
        // Without dialogs the three callbacks stay unset.
        if (dialogs) {
            environment.confirm = [dialogs](QWidget *on, const QString &text) {
                return dialogs->confirm(on, text);
            };
            environment.showError = [dialogs](QWidget *on, const QString &text) {
                dialogs->error(on, text);
            };
            environment.showInformation = [dialogs](QWidget *on, const QString &text) {
                dialogs->information(on, text);
            };
        }
        // Read again on every opening, so a changed settings file takes effect without a restart.
        // The support tool's path further down is read only once, when the hooks are built.
        environment.serviceMailAddress =
            VeridaneSettings::loadFromFolder(folder).serviceMailAddress;
        environment.versionText = GetFileVersionText();
        if (user)
            environment.windowSettings = user->openAgain();
        settings_editor::ExecSettingsEditor(std::move(environment), window.state().dispatcher(),
                                            parent);
    };
    hooks.optionsChanged = [&window] {
        window.OptionsChanged();
    };
    hooks.openUrl = context.openUrl;
    hooks.dialogs = context.dialogs;
    // The hook is set only when settings exist, and the captured shared_ptr keeps them alive as
    // long as the hook. Callers treat an unset hook as no settings and pass null on. The service
    // status below follows the same pattern.
    if (const std::shared_ptr<TDesktopSettings> settings = context.settings)
        hooks.userSettings = [settings] {
            return settings->openAgain();
        };
    if (const std::shared_ptr<ServiceControl> service = context.service)
        hooks.serviceStatus = [service] {
            return service->status();
        };
    // Stop and start are set together or not at all, so a service that can be stopped from here
    // can also be started again. The task's result is reduced to its integer code.
    if (context.runElevated) {
        hooks.stopService = [run = context.runElevated] {
            return int(run(stopServiceTask));
        };
        hooks.startService = [run = context.runElevated] {
            return int(run(startServiceTask));
        };
    }
    hooks.serviceStarted = [&window] {
        window.state().linkStatus().WaitForServicePort();
    };
    hooks.supportTool = VeridaneSettings::loadFromFolder(context.programFolder).supportTool;
    hooks.endProgram = [&window] {
        window.Beenden();
    };
    // The label is looked up on each call, so the hooks can be built before it exists. Without the
    // label the text is dropped.
    hooks.showProgress = [&window](const QString &text) {
        if (auto *panel = window.findChild<QLabel *>(QStringLiteral("paProgress")))
            panel->setText(text);
    };
    // startProgram, runModal and chartQuestions are still empty at this point; the TMainActions
    // constructor supplies them.
    return hooks;
}

TMainActions::TMainActions(QWidget *window, TMainActionHooks hooks)
    : QObject(window)
    , window_(window)
    , hooks_(std::move(hooks))
{
    // The program and its arguments are passed separately, with no command line to quote. True
    // means the process was started; nobody waits for its end.
    if (!hooks_.startProgram)
        hooks_.startProgram = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    // aclGrafikExecute() calls runModal and dereferences chartQuestions without a check, so both
    // need a value from here on.
    if (!hooks_.runModal)
        hooks_.runModal = [](QDialog &dialog) {
            return dialog.exec();
        };
    if (!hooks_.chartQuestions)
        hooks_.chartQuestions = std::make_shared<TScreenChartQuestions>();
    TReportMails::Hooks mailHooks;
    mailHooks.programFolder = hooks_.programFolder;
    // The two lambdas go through this object, so a hook replaced later through hooks() also
    // reaches the report mails. The folder and the dialogs are copied now and do not follow such a
    // change.
    mailHooks.secrets = [this] {
        return hooks_.secrets ? hooks_.secrets() : nullptr;
    };
    mailHooks.dialogs = hooks_.dialogs;
    mailHooks.runModal = [this](QDialog &dialog) {
        return hooks_.runModal(dialog);
    };
    reportMails_ = new TReportMails(window, std::move(mailHooks));

    aclGrafik_ = new QAction(this);
    aclGrafik_->setObjectName(QStringLiteral("aclGrafik"));
    aclGrafik_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // The style's standard icon is the fallback where the icon theme lacks the name or there is no
    // theme.
    aclGrafik_->setIcon(
        QIcon::fromTheme(QStringLiteral("office-chart-line"),
                         window->style()->standardIcon(QStyle::SP_FileDialogInfoView)));
    connect(aclGrafik_, &QAction::triggered, this, &TMainActions::aclGrafikExecute);
    aclWerteTabellarisch_ = new QAction(this);
    aclWerteTabellarisch_->setObjectName(QStringLiteral("aclWerteTabellarisch"));
    aclWerteTabellarisch_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    aclWerteTabellarisch_->setIcon(
        QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"),
                         window->style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    connect(aclWerteTabellarisch_, &QAction::triggered, this,
            &TMainActions::aclWerteTabellarischExecute);
    aclLogging_ = new QAction(this);
    aclLogging_->setObjectName(QStringLiteral("aclLogging"));
    aclLogging_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(aclLogging_, &QAction::triggered, this, &TMainActions::aclLoggingExecute);
    aclDeviceProperties_ = new QAction(this);
    aclDeviceProperties_->setObjectName(QStringLiteral("aclDeviceProperties"));
    aclDeviceProperties_->setIcon(
        QIcon::fromTheme(QStringLiteral("preferences-system"),
                         window->style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    connect(aclDeviceProperties_, &QAction::triggered, this,
            &TMainActions::aclDevicePropertiesExecute);
    aclProperties_ = new QAction(this);
    aclProperties_->setObjectName(QStringLiteral("aclProperties"));
    aclProperties_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(aclProperties_, &QAction::triggered, this, &TMainActions::aclPropertiesExecute);
    aclLogging_Sensor_ = new QAction(this);
    aclLogging_Sensor_->setObjectName(QStringLiteral("aclLogging_Sensor"));
    // Ctrl+S opens the sensor log, so it is not free for a save command in this window.
    aclLogging_Sensor_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(aclLogging_Sensor_, &QAction::triggered, this, &TMainActions::aclLogging_SensorExecute);
    // Built after the defaults above, so the tool actions receive hooks with startProgram and
    // runModal filled in.
    tools_ = std::make_unique<TToolActions>(window, this, hooks_);

    // Created as the window's child but not docked here; whoever builds the window places it
    // through toolBar().
    toolBar_ = new QToolBar(window);
    toolBar_->setObjectName(QStringLiteral("tbMain"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->setMovable(false);
    toolBar_->addAction(aclGrafik_);
    // The toolbar creates the button itself while adding the action, so it can be named only
    // afterwards. The name makes it findable with findChild; the other two buttons get theirs the
    // same way.
    if (QWidget *button = toolBar_->widgetForAction(aclGrafik_))
        button->setObjectName(QStringLiteral("btnGraphic"));
    toolBar_->addAction(aclWerteTabellarisch_);
    if (QWidget *button = toolBar_->widgetForAction(aclWerteTabellarisch_))
        button->setObjectName(QStringLiteral("btnEditValues"));
    toolBar_->addAction(aclDeviceProperties_);
    if (QWidget *button = toolBar_->widgetForAction(aclDeviceProperties_))
        button->setObjectName(QStringLiteral("btnEditDeviceProperties"));
}

TMainActions::~TMainActions() = default;

// The menu does not take ownership. These are the same action objects the toolbar holds, so text,
// icon and enabled state stay equal in both places.
void TMainActions::addDialogEntries(QMenu *file)
{
    file->addAction(aclGrafik_);
    file->addAction(aclWerteTabellarisch_);
    file->addAction(aclDeviceProperties_);
}

// The order of the calls is the order in the menu. TMainMenu later inserts the update check before
// the firmware entry, so that entry has to be added here first.
void TMainActions::addToolEntries(QMenu *file)
{
    tools_->addManuals(file);
    file->addAction(aclProperties_);
    file->addAction(aclLogging_);
    file->addAction(aclLogging_Sensor_);
    reportMails_->addEntries(file);
    tools_->addEntries(file);
}

// Also supplies the first texts, since the constructor sets none; needed again after each language
// change.
void TMainActions::retranslate()
{
    aclGrafik_->setText(tr("&Grafik"));
    aclGrafik_->setToolTip(tr("Anzeige der gespeicherte Werte in der Grafik"));
    aclWerteTabellarisch_->setText(tr("&Werte (Tabellarisch)"));
    aclWerteTabellarisch_->setToolTip(
        tr("Anzeige und Anpassung der gespeicherte Werte in der Tabelle"));
    aclDeviceProperties_->setText(tr("&Konfiguration Geräte"));
    aclDeviceProperties_->setToolTip(tr("Anzeige und Anpassung der Geräteeinstellungen"));
    aclProperties_->setText(tr("&Einstellungen"));
    aclLogging_->setText(tr("Programm&logging"));
    aclLogging_Sensor_->setText(tr("Sensoren Logging"));
    tools_->retranslate();
    reportMails_->retranslate();
}

void TMainActions::aclGrafikExecute()
{
    const std::optional<fb::ConnectionParams> params =
        hooks_.database ? hooks_.database() : std::nullopt;
    if (!params)
        return;
    try {
        // The dialog's own attachment, open while the dialog is.
        fb::Database database(*params);
        // Opened before the dialog is built, so a failed connection ends in the catch below and no
        // chart window appears. The dialog is declared after the database and therefore destroyed
        // before it.
        database.open();
        TdlgGraph dialog(database, *hooks_.chartQuestions,
                         hooks_.userSettings ? hooks_.userSettings() : nullptr, window_);
        dialog.setWindowState(Qt::WindowMaximized);
        hooks_.runModal(dialog);
    } catch (const std::exception &e) {
        // Without dialogs the error is dropped and the command simply ends.
        if (hooks_.dialogs)
            hooks_.dialogs->error(window_, QString::fromUtf8(e.what()));
    }
}

// The dialogs over the database open their own connection and close it when they end.
void TMainActions::aclWerteTabellarischExecute()
{
    // Dialogs are required here because they are passed on by reference. openUrl may be empty and
    // the settings null; both are handed on as they are.
    if (const auto params = hooks_.database ? hooks_.database() : std::nullopt;
        params && hooks_.dialogs)
        ShowEditValuesDialog(window_, *params, *hooks_.dialogs, hooks_.openUrl,
                             hooks_.userSettings ? hooks_.userSettings() : nullptr);
}

void TMainActions::aclLoggingExecute()
{
    // The result is ignored: the log dialog commits or rolls back its deletions itself, so nothing
    // is left to do here.
    if (const auto params = hooks_.database ? hooks_.database() : std::nullopt;
        params && hooks_.dialogs)
        ShowLoggingDialog(window_, *params, *hooks_.dialogs);
}

void TMainActions::aclLogging_SensorExecute()
{
    if (const auto params = hooks_.database ? hooks_.database() : std::nullopt;
        params && hooks_.dialogs)
        ShowLoggingSensorDialog(window_, *params, *hooks_.dialogs);
}

void TMainActions::aclPropertiesExecute()
{
    const auto params = hooks_.database ? hooks_.database() : std::nullopt;
    if (!params || !hooks_.dialogs)
        return;
    // Loaded on each call, so the certificate file and the serial port pattern are those in the
    // settings file now. The mail base carries only the certificate file; its other fields keep
    // their defaults.
    const VeridaneSettings settings = VeridaneSettings::loadFromFolder(hooks_.programFolder);
    TSSLEmail mailBase;
    mailBase.caFile = settings.mailCaFile;
    const int result = ShowOptionsDialog(
        window_, *params, hooks_.secrets ? hooks_.secrets() : nullptr, *hooks_.dialogs,
        {hooks_.programFolder, mailBase, settings.serialPortPattern});
    // Runs only after OK, so a cancelled dialog does not make the window reload its options.
    if (result == QDialog::Accepted && hooks_.optionsChanged)
        hooks_.optionsChanged();
}

void TMainActions::aclDevicePropertiesExecute()
{
    // The connection check is inside the hook that mainActionHooks() builds, so none is needed
    // here.
    if (hooks_.settingsEditor)
        hooks_.settingsEditor(window_);
}

} // namespace desktop
