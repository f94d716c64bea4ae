#pragma once

#include "desktop/ui/tool_actions.h"
#include "platform/firebird/connection_params.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QMenu;
class QSettings;
class QToolBar;
class QWidget;

class SecretBox;

namespace desktop {

class TUserDialogs;
class TChartQuestions;
class TReportMails;
class TfrmMain;
struct TStartupContext;

// What the main window's actions reach outside themselves; tests replace each piece.
struct TMainActionHooks
{
    QString programFolder;
    // The folder of the program file: the firmware updater lies beside it, whatever --home
    // says. Empty: the running program's folder.
    QString programFileFolder;
    std::function<std::optional<fb::ConnectionParams>()> database;
    std::function<int()> languageId;
    // The installation key of the protected options; null: the options dialog does not open.
    std::function<const SecretBox *()> secrets;
    // Runs the settings editor modally over the window's device list and message link.
    std::function<void(QWidget *)> settingsEditor;
    // The options dialog ended with OK.
    std::function<void()> optionsChanged;
    // The service's state (startup_decisions.h values); unset: not controllable.
    std::function<int()> serviceStatus;
    // The elevated stop: its result code. Unset: the service cannot be stopped from here.
    std::function<int()> stopService;
    // The elevated start: its result code. Unset: the service cannot be started from here.
    std::function<int()> startService;
    // The service was started again: the link opens as soon as its port answers.
    std::function<void()> serviceStarted;
    // Starts a program by absolute path, never through a shell.
    std::function<bool(const QString &, const QStringList &)> startProgram;
    std::function<bool(const QUrl &)> openUrl;
    std::function<std::unique_ptr<QSettings>()> userSettings;
    // Shows a dialog modally; tests look at it instead.
    std::function<int(QDialog &)> runModal;
    std::shared_ptr<TUserDialogs> dialogs;
    std::shared_ptr<TChartQuestions> chartQuestions;
    QString supportTool; // setting: absolute path of the remote-support program
    // Backup file choices (empty: cancelled), status panel 2, the end of the program.
    std::function<QString(QWidget *)> chooseBackupToSave;
    std::function<QString(QWidget *)> chooseBackupToRestore;
    std::function<void(const QString &)> showProgress;
    std::function<void()> endProgram;
};

// The hooks of the running program: the main window's database, language and dialogs.
TMainActionHooks mainActionHooks(TfrmMain &window, const TStartupContext &context);

// The main window's actions that open dialogs and start programs: the chart, the values, the
// logs, the options and the settings editor with the tool buttons; the tool entries (manuals,
// database, firmware updater, remote-support tool, about box) through TToolActions.
class TMainActions : public QObject
{
    Q_OBJECT

public:
    TMainActions(QWidget *window, TMainActionHooks hooks);
    ~TMainActions() override;

    // "&Grafik" after the language entries.
    void addDialogEntries(QMenu *file);
    // Manuals, "Firmware-Update" and "Support" before the debug entries.
    void addToolEntries(QMenu *file);
    QToolBar *toolBar() const { return toolBar_; }
    void retranslate();

    TMainActionHooks &hooks() { return hooks_; }

    void aclGrafikExecute();
    void aclWerteTabellarischExecute();
    void aclLoggingExecute();
    void aclLogging_SensorExecute();
    void aclPropertiesExecute();
    void aclDevicePropertiesExecute();

    QAction *aclGrafik() const { return aclGrafik_; }
    QAction *aclWerteTabellarisch() const { return aclWerteTabellarisch_; }
    QAction *aclLogging() const { return aclLogging_; }
    QAction *aclLogging_Sensor() const { return aclLogging_Sensor_; }
    QAction *aclProperties() const { return aclProperties_; }
    QAction *aclDeviceProperties() const { return aclDeviceProperties_; }
    QAction *aclFirmwareUpdate() const { return tools_->aclFirmwareUpdate(); }
    QAction *aclSupport() const { return tools_->aclSupport(); }
    QAction *aclUsermanualSoftware() const { return tools_->aclUsermanualSoftware(); }
    QAction *aclUsermanualVeridane() const { return tools_->aclUsermanualVeridane(); }
    QAction *aclAbout() const { return tools_->aclAbout(); }
    QAction *aclDatabaseBackup() const { return tools_->aclDatabaseBackup(); }
    QAction *aclDatabaseRestore() const { return tools_->aclDatabaseRestore(); }

private:
    QWidget *window_;
    TMainActionHooks hooks_;
    std::unique_ptr<TToolActions> tools_;
    TReportMails *reportMails_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QAction *aclGrafik_ = nullptr;
    QAction *aclWerteTabellarisch_ = nullptr;
    QAction *aclLogging_ = nullptr;
    QAction *aclLogging_Sensor_ = nullptr;
    QAction *aclProperties_ = nullptr;
    QAction *aclDeviceProperties_ = nullptr;
};

} // namespace desktop
