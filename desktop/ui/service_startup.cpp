/*
 * Does the service work of the program start: it brings an older database schema up to date and
 * gets the service running. Both entry points read the state through serviceStatus, run the stop
 * or start task through runElevated and then read the state again, as a task code of 0 does not
 * prove the new state. In ServiceStartupContext, dialogs and trace have to be set, while service,
 * runElevated and bringToFront may be empty.
 */
#include "desktop/ui/service_startup.h"

#include "desktop/core/app/service_start_report.h"
#include "desktop/core/app/startup_decisions.h"
#include "desktop/core/database/schema_upgrade.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/elevation/elevation_texts.h"
#include "platform/firebird/database.h"
#include "platform/service_control/service_control.h"
#include "platform/service_control/service_task.h"
#include "platform/version/version.h"

#include <QApplication>
#include <QCoreApplication>

namespace desktop {

namespace {

// A null service reads as serviceNotAvailable, so callers need no null test before they ask for
// the state.
int serviceStatus(const ServiceStartupContext &context)
{
    return context.service ? context.service->status() : serviceNotAvailable;
}

// Both callers take 0 as success. Without a hook the result is 5, so a missing hook follows the
// same error path as a failed task.
quint32 runElevated(const ServiceStartupContext &context, const QString &task)
{
    if (!context.runElevated)
        return 5;
    if (context.bringToFront)
        context.bringToFront();
    // The busy indication while the task runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const quint32 code = context.runElevated(task);
    QApplication::restoreOverrideCursor();
    return code;
}

// Announces the upgrade, runs the steps on the caller's connection and reports the outcome. A
// failure with a step above 0 shows two boxes, the step's and the general one; with step 0 only
// the general one comes. With stored 7 and failedStep 9 the first box names versions 7 and 9.
bool upgrade(const ServiceStartupContext &context, fb::Database &database, int stored,
             const QString &databaseFile)
{
    context.dialogs->information(
        context.window,
        QCoreApplication::translate("desktop::TfrmMain", "Die Datenbank %1 wird nun aktualisiert.")
            .arg(databaseFile));
    const UpgradeOutcome outcome = RunUpdateSteps(database, stored, fileVersionText());
    if (!outcome.ok) {
        context.trace(
            QStringLiteral("UpdateDB: step %1: %2").arg(outcome.failedStep).arg(outcome.error));
        if (outcome.failedStep > 0)
            context.dialogs->error(
                context.window,
                QCoreApplication::translate(
                    "desktop::TfrmMain",
                    "Der Updatescript von Version %1 zur Version %2 wurde nicht fehlerfrei "
                    "ausgeführt!")
                    .arg(stored)
                    .arg(outcome.failedStep));
        context.dialogs->error(
            context.window,
            QCoreApplication::translate("desktop::TfrmMain",
                                        "Die Datenbank %1 konnte nicht aktualisiert werden!")
                .arg(databaseFile));
        return false;
    }
    context.dialogs->information(
        context.window, QCoreApplication::translate(
                            "desktop::TfrmMain",
                            "Die Datenbank %1 wurde erfolgreich aktualisiert. Bitte starten sie "
                            "das Veridane-Programm neu!")
                            .arg(databaseFile));
    return true;
}

} // namespace

bool checkSchemaAndUpgrade(const ServiceStartupContext &context, const fb::ConnectionParams &params,
                           const QString &databaseFile)
{
    // Declared outside the try block because upgrade() later works on this same connection.
    fb::Database database(params);
    VersionCheck check;
    try {
        database.open();
        check = CheckDatabaseversion(database);
    } catch (const std::exception &e) {
        // A failed open or read becomes a text here, so that the unreadable branch below can trace
        // and show it.
        check.error = QString::fromUtf8(e.what());
    }
    if (!check.readable()) {
        // Neither stop the service nor upgrade on a guess.
        context.trace(QStringLiteral("CheckDatabaseversion: %1").arg(check.error));
        context.dialogs->error(context.window, check.error);
        return true;
    }
    if (check.isNewer()) {
        context.dialogs->information(
            context.window, QCoreApplication::translate(
                                "desktop::TfrmMain",
                                "Das Programm wurde nicht mit der aktuellen Version der Datebank "
                                "%1 getestet. Bitte aktualisieren sie das Veridane-Programm!")
                                .arg(databaseFile));
        return true;
    }
    if (!check.needsUpgrade())
        return true;

    context.trace(QStringLiteral("Schema version %1: upgrade needed").arg(check.version));
    int status = serviceStatus(context);
    context.trace(QStringLiteral("Service status %1").arg(status));
    // The false stands for "no stop tried yet". Any answer other than StopService skips the
    // elevated task and keeps the status read above.
    if (upgradeStep(status, false) == UpgradeStep::StopService) {
        context.trace(QStringLiteral("Try to stop Service"));
        const quint32 code = runElevated(context, stopServiceTask);
        if (code != 0) {
            context.trace(QStringLiteral("Error: Stop Service"));
            context.dialogs->error(context.window, elevation::errorText(code));
            return false;
        }
        // Read anew, since the next check has to judge the state after the stop task, not the one
        // before it.
        status = serviceStatus(context);
    }
    if (upgradeStep(status, true) == UpgradeStep::ServiceStillRuns) {
        context.dialogs->error(context.window,
                               QCoreApplication::translate(
                                   "desktop::TfrmMain",
                                   "Der Veridane-Dienst wurde nicht beendet! Deshalb kann "
                                   "Datenbankstruktur nicht aktualisiert werden! Das Programm wird "
                                   "beendet"));
        return false;
    }
    // The result is not used: false goes back after a success too, whose text asks the user to
    // start the program again.
    upgrade(context, database, check.version, databaseFile);
    return false;
}

// Returns true as soon as a status reads running. Otherwise attempt collects the status before and
// after, the task's error and a folder problem, and serviceNotRunningText makes one text of them.
bool startServiceAtStartup(const ServiceStartupContext &context)
{
    ServiceStartAttempt attempt;
    attempt.statusBefore = serviceStatus(context);
    context.trace(QStringLiteral("Service status %1").arg(attempt.statusBefore));
    if (IsServiceRunning(attempt.statusBefore))
        return true;
    context.trace(QStringLiteral("Try to start Service"));
    // Not installed: there is nothing to start, so nobody is asked for a password.
    if (attempt.statusBefore == serviceNotAvailable) {
        context.trace(QStringLiteral("Error: Start Service: not installed"));
    } else {
        const quint32 code = runElevated(context, startServiceTask);
        // A task error is noted but does not decide: if the status read afterwards is running, the
        // result is still true.
        if (code != 0) {
            attempt.taskError = elevation::errorText(code);
            context.trace(QStringLiteral("Error: Start Service: %1").arg(attempt.taskError));
        }
        // The task's code says only that the task ran; whether the service got to "running"
        // (or ended at once) its state tells.
        attempt.statusAfter = serviceStatus(context);
        context.trace(
            QStringLiteral("Service status after the start: %1").arg(attempt.statusAfter));
        if (IsServiceRunning(attempt.statusAfter))
            return true;
        // The folder is examined only for a service that is stopped after the attempt, and only
        // when its path is known.
        if (IsServiceStopped(attempt.statusAfter) && !context.serviceFolder.isEmpty())
            attempt.folderProblem = serviceFolderProblem(context.serviceFolder);
    }
    const QString text = serviceNotRunningText(attempt);
    context.trace(QStringLiteral("Service not running: ") + text);
    // The trace above gets the text in either case; the box also needs a service object and a link
    // to this computer's service.
    if (context.service && context.linkReachesThisService)
        context.dialogs->error(context.window, text);
    return false;
}

} // namespace desktop
