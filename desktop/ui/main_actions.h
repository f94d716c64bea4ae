#pragma once

#include "desktop/ui/main_action_hooks.h"
#include "desktop/ui/tool_actions.h"

#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace desktop {

class TReportMails;
class TfrmMain;
struct TStartupContext;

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
