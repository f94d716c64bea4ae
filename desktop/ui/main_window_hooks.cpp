/*
 * Translates the start-up context and the main state into the bundles of callbacks that the
 * program update, the service start-up and the file opener work with. A capability missing from
 * the context leaves its callback unset, so the receiver can tell that it is not available. The
 * trace callbacks and the window callback hold references, so the state and the window must
 * outlive the bundles.
 */
#include "desktop/ui/main_window_hooks.h"

#include "desktop/core/app/main_state.h"
#include "desktop/core/update/program_restart.h"
#include "desktop/ui/force_foreground.h"
#include "desktop/ui/main_window.h"
#include "desktop/ui/program_update.h"
#include "desktop/ui/service_startup.h"
#include "platform/service_control/service_control.h"
#include "platform/service_control/service_task.h"
#include "platform/settings/command_switch.h"
#include "platform/version/version.h"

#include <QCoreApplication>

namespace desktop {

TProgramUpdateHooks programUpdateHooks(const TStartupContext &context, TMainState &state,
                                       std::function<void()> endProgram)
{
    TProgramUpdateHooks hooks;
    hooks.programFolder = context.programFolder;
    hooks.programFile = QCoreApplication::applicationFilePath();
    hooks.arguments = context.arguments;
    hooks.elevationCommand = state.settings().elevationCommand;
    hooks.secrets = state.secrets();
    hooks.dialogs = context.dialogs.get();
    // Dotted numbers as the control file has them ("Build" would make every offer newer).
    hooks.installedVersion = fileVersionText();
    if (context.service)
        hooks.serviceStatus = [service = context.service] {
            return service->status();
        };
    if (context.runElevated) {
        hooks.stopService = [run = context.runElevated] {
            return run(stopServiceTask);
        };
        hooks.startService = [run = context.runElevated] {
            return run(startServiceTask);
        };
    }
    // The first argument is the program's own path and is dropped: "VeriDane.exe Test" restarts
    // with "Test" alone. The restart is arranged before end() begins to close this process.
    hooks.restartProgram = [end = std::move(endProgram), file = hooks.programFile,
                            arguments = hooks.arguments] {
        update::restartAfterExit(file, arguments.mid(1));
        end();
    };
    hooks.trace = [&state](const QString &text) {
        state.AddDebugMessage(text);
    };
    // Runs last so that it can replace what was set above. The restart callback already holds its
    // own copies of the file and the arguments, so changing those two fields here does not alter
    // it.
    if (context.adjustProgramUpdate)
        context.adjustProgramUpdate(hooks);
    return hooks;
}

ServiceStartupContext serviceStartupContext(QWidget &window, const TStartupContext &context,
                                            TMainState &state)
{
    ServiceStartupContext startup;
    startup.window = &window;
    startup.dialogs = context.dialogs.get();
    startup.service = context.service.get();
    startup.runElevated = context.runElevated;
    if (!hasSwitch(context.arguments, QStringLiteral("NoFront")))
        startup.bringToFront = [&window] {
            ForceForegroundWindow(&window);
        };
    startup.trace = [&state](const QString &text) {
        state.AddDebugMessage(text);
    };
    startup.serviceFolder = context.programFolder;
    return startup;
}

OpenServiceFile serviceFileOpener(const TStartupContext &context)
{
    return [openFile = context.openFile,
            openUrl = context.openUrl](const QUrl &file, std::function<void(bool)> done) {
        // The opener reports through `done` itself, possibly later; the fallback reports at once,
        // and with neither function set the answer is false.
        if (openFile)
            openFile(file.toLocalFile(), std::move(done));
        else
            done(openUrl && openUrl(file));
    };
}

} // namespace desktop
