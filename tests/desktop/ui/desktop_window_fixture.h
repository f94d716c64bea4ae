#pragma once

// The desktop's main window run inside the test process on the offscreen platform, against a
// program folder of its own (veridane.ini, database), with the user's settings in a temporary
// file and a recording stand-in for the message boxes.

#include "desktop/core/app/desktop_settings.h"
#include "desktop/core/app/main_state.h"
#include "desktop/ui/device_grid.h"
#include "desktop/ui/main_window.h"
#include "desktop/ui/program_update.h"
#include "platform/service_control/service_control.h"
#include "recording_dialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace desktop_testing {

class DesktopWindow
{
public:
    explicit DesktopWindow(QString programFolder, QStringList arguments = {})
        : programFolder_(std::move(programFolder))
        , arguments_(std::move(arguments))
    {
        settings = std::make_shared<desktop::TDesktopSettings>(
            userConfig.filePath(QStringLiteral("veridane.conf")));
        dialogs = std::make_shared<RecordingDialogs>();
    }

    // Creates the window and runs the start-up sequence; the window is shown when it goes on.
    bool start()
    {
        desktop::TStartupContext context;
        context.programFolder = programFolder_;
        // The built program: its language file (linked in by tests) is dated after it.
        context.programFile =
            QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("VeriDane"));
        context.arguments = QStringList{QStringLiteral("VeriDane")} + arguments_;
        context.settings = settings;
        context.dialogs = shownDialogs ? shownDialogs : dialogs;
        context.openUrl = [this](const QUrl &url) {
            openedUrls << url;
            return openUrlResult;
        };
        context.openFile = openFile;
        context.service = service;
        context.runElevated = runElevated;
        context.adjustProgramUpdate = adjustProgramUpdate;
        window = std::make_unique<desktop::TfrmMain>(std::move(context));
        window->state().trace().setStoreMsgToMemo(recordTrace);
        if (beforeStartup)
            beforeStartup(*window);
        const bool goesOn = window->FormCreate();
        if (goesOn)
            window->show();
        return goesOn;
    }

    desktop::TfrmMain &main() { return *window; }
    desktop::TMainState &state() { return window->state(); }
    desktop::TDeviceGrid &grid() { return window->grid(); }
    const QStringList &trace() { return window->state().trace().meMsg(); }
    bool traceHas(const QString &fragment)
    {
        for (const QString &line : trace()) {
            if (line.contains(fragment))
                return true;
        }
        return false;
    }

    QTemporaryDir userConfig;
    std::shared_ptr<desktop::TDesktopSettings> settings;
    std::shared_ptr<RecordingDialogs> dialogs;
    // Set: the boxes are shown on the screen instead of recorded.
    std::shared_ptr<desktop::TUserDialogs> shownDialogs;
    std::unique_ptr<desktop::TfrmMain> window;
    QList<QUrl> openedUrls;
    bool openUrlResult = true;
    // Opens the service's files; unset: openUrl above.
    std::function<void(const QString &, std::function<void(bool)>)> openFile;
    // Unset: the service is not controllable.
    std::shared_ptr<ServiceControl> service;
    std::function<quint32(const QString &task)> runElevated;
    // Runs on the new window before its start-up sequence.
    std::function<void(desktop::TfrmMain &)> beforeStartup;
    std::function<void(desktop::TProgramUpdateHooks &)> adjustProgramUpdate;
    // The debug trace goes into the window's memory list so that tests can read it.
    bool recordTrace = true;

private:
    QString programFolder_;
    QStringList arguments_;
};

} // namespace desktop_testing
