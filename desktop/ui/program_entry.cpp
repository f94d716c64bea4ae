#include "desktop/ui/program_entry.h"

#include "desktop/core/app/desktop_logging.h"
#include "desktop/core/app/file_opener.h"
#include "desktop/core/app/single_instance.h"
#include "desktop/core/service/service_commands.h"
#include "desktop/ui/main_window.h"
#include "desktop/ui/modal_closer.h"
#include "desktop/ui/splash_window.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/crash_report/crash_handler.h"
#include "platform/logging/logger.h"
#include "platform/service_control/service_control.h"
#include "platform/service_host/signal_watcher.h"
#include "platform/settings/program_folder.h"
#include "platform/version/version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>

namespace desktop {

int runDesktop(QApplication &app)
{
    const QString folder = programFolder();
    // SIGTERM and SIGINT end the program as the exit command does (the database client
    // library would otherwise swallow them).
    SignalWatcher signalWatcher;

    QApplication::setApplicationDisplayName(QStringLiteral("Vyk-VeriDane-Visual"));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<TdlgStarting> splash = new TdlgStarting;
    splash->show();

    TSingleInstance guard(TSingleInstance::defaultFolder());
    switch (guard.start()) {
    case TSingleInstance::Role::Second:
        logging::logInfo(QStringLiteral("VeriDane runs already: it was asked to come to the "
                                        "front"));
        delete splash;
        QGuiApplication::restoreOverrideCursor();
        logging::shutdownLogger();
        return 0;
    case TSingleInstance::Role::Unguarded:
        logging::logError(QStringLiteral("Single instance: %1; the program runs without the guard")
                              .arg(guard.errorString()));
        break;
    case TSingleInstance::Role::First:
        break;
    }
    // Only the running instance takes the log port; a second start logs to stderr alone.
    const VeridaneSettings settings = VeridaneSettings::loadFromFolder(folder);
    logging::setupLogger(desktopLogOptions(
        settings, QDir(folder).filePath(VeridaneSettings::fileName()), app.arguments()));
    if (QString error;
        !crash::installCrashHandler(crash::exceptionFolder(folder),
                                    QCoreApplication::applicationName(), fileVersionText(), &error))
        logging::logError(QStringLiteral("Crash reports: %1; a crash leaves no report").arg(error));

    TStartupContext context;
    context.programFolder = folder;
    context.arguments = app.arguments();
    context.openUrl = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    context.openFile = [](const QString &file, std::function<void(bool)> done) {
        openWithDesktop(file, qApp, std::move(done));
    };
    // The service of the folder this program uses (its --home), not the one beside its file.
    context.service = serviceControlFor(QCoreApplication::applicationFilePath(), folder);
    context.runElevated = elevatedServiceTask(
        QCoreApplication::applicationFilePath(), folder, settings.elevationCommand,
        [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
    int code = 0;
    {
        TfrmMain window(std::move(context));
        QObject::connect(&guard, &TSingleInstance::activateRequested, &window,
                         &TfrmMain::ApplicationActivate);
        QObject::connect(&window, &TfrmMain::programEnds, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        // A stop may come while a box of the start-up waits for OK: the box is closed, the
        // start-up runs to its end without waiting for anyone, and the loop is not entered.
        bool stopRequested = false;
        TModalCloser modalCloser;
        QObject::connect(&signalWatcher, &SignalWatcher::stopRequested, &window, [&] {
            stopRequested = true;
            modalCloser.start();
            window.Beenden();
            QCoreApplication::quit();
        });
        window.setSplash(splash);
        QGuiApplication::restoreOverrideCursor();
        if (window.FormCreate() && !stopRequested)
            window.show();
        if (!stopRequested)
            code = app.exec();
    }
    delete splash;
    logging::shutdownLogger();
    return code;
}

} // namespace desktop
