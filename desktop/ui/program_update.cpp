/*
 * Looks for a new program version, offers it, and has the downloaded update put in place by a
 * script at a restart. check() asks the server, offer() runs the wizard, and the wizard calls
 * finishDownload(), which stops the service, places the update through placeUpdate() and requests
 * the restart. runPendingUpdateScript() is the other half: it runs a script found in the program
 * folder and requests a further restart once the program file has changed. Work that touches the
 * system goes through hooks_, whose gaps the constructor partly fills with defaults.
 */
#include "desktop/ui/program_update.h"

#include "desktop/core/update/file_digest.h"
#include "desktop/core/update/program_restart.h"
#include "desktop/core/update/staged_update.h"
#include "desktop/core/update/update_job.h"
#include "desktop/core/update/update_script.h"
#include "desktop/core/update/update_settings.h"
#include "desktop/core/update/update_signature.h"
#include "desktop/ui/update_wizard.h"
#include "desktop/ui/user_dialogs.h"
#include "platform/elevation/elevation.h"
#include "platform/elevation/elevation_texts.h"
#include "platform/logging/logger.h"
#include "platform/service_control/service_status.h"
#include "platform/settings/command_switch.h"
#include "platform/settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

namespace desktop {

namespace {

QString noConnectionText()
{
    return TProgramUpdate::tr("Keine Internetverbindung vorhanden!");
}

// The window keeps painting while the elevated copy runs.
elevation::RunElevatedOptions elevatedOptions(const QString &programFile, const QString &command)
{
    elevation::RunElevatedOptions options;
    options.programFile = programFile;
    options.command = command;
    options.whileWaiting = [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    return options;
}

} // namespace

// Hooks that the caller left empty get their default here. The lambdas copy the paths, arguments
// and version they need, so later changes to hooks_ do not reach them. The trace and service hooks
// stay optional and are tested before each use; dialogs gets no default and is used without a
// test, so the caller must set it.
TProgramUpdate::TProgramUpdate(QWidget *window, TProgramUpdateHooks hooks)
    : QObject(window)
    , window_(window)
    , hooks_(std::move(hooks))
    , test_(hasSwitch(hooks_.arguments, "Test"))
    , aclCheckForUpdate_(new QAction(this))
{
    aclCheckForUpdate_->setObjectName(QStringLiteral("aclCheckForUpdate"));
    connect(aclCheckForUpdate_, &QAction::triggered, this,
            &TProgramUpdate::aclCheckForUpdateExecute);
    if (!hooks_.fetcher)
        hooks_.fetcher = [](const update::UpdateSettings &settings) {
            return update::sftpFetcher(settings);
        };
    if (!hooks_.runUpdateScript)
        hooks_.runUpdateScript = [file = hooks_.programFile,
                                  command = hooks_.elevationCommand](const QString &folder) {
            const elevation::RunElevatedOptions options = elevatedOptions(file, command);
            // As root the task runs here on the given folder; otherwise the elevated copy
            // runs the script of its own folder.
            return elevation::RunElevated(
                update::updateScriptTask,
                [folder](const QString &) { return update::runUpdateScriptTask(folder); }, options);
        };
    if (!hooks_.installStagedUpdate)
        hooks_.installStagedUpdate = [file = hooks_.programFile, folder = hooks_.programFolder,
                                      command = hooks_.elevationCommand,
                                      installed = hooks_.installedVersion](const QString &staging) {
            const elevation::RunElevatedOptions options = elevatedOptions(file, command);
            // The staging folder is packed into the task's parameters because the elevated copy is
            // a process of its own and cannot see this lambda's captures.
            return elevation::RunElevated(
                update::stageUpdateParameters(staging),
                [folder, installed](const QString &parameters) {
                    return update::runStageUpdateTask(parameters, folder, installed);
                },
                options);
        };
    if (hooks_.userStagingFolder.isEmpty())
        hooks_.userStagingFolder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                .filePath(QStringLiteral("Update"));
    if (!hooks_.programFolderWritable)
        hooks_.programFolderWritable = [folder = hooks_.programFolder] {
            // Asked anew at each call. access() judges by the real user id and also says no on a
            // file system mounted read-only.
            return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
        };
    if (!hooks_.restartProgram)
        hooks_.restartProgram = [file = hooks_.programFile, arguments = hooks_.arguments] {
            // The first argument is the program itself, which is passed separately as the file;
            // only the rest is handed on, so switches such as "Test" survive the restart.
            update::restartAfterExit(file, arguments.mid(1));
        };
    retranslate();
}

TProgramUpdate::~TProgramUpdate() = default;

void TProgramUpdate::retranslate()
{
    aclCheckForUpdate_->setText(tr("Auf &Update prüfen..."));
}

void TProgramUpdate::trace(const QString &text) const
{
    if (hooks_.trace)
        hooks_.trace(text);
}

// Returns true only when a restart was requested. No script, a refused script, a failed run and a
// run that left the program file unchanged all give false.
bool TProgramUpdate::runPendingUpdateScript()
{
    const update::ScriptInspection inspection = update::inspectUpdateScript(hooks_.programFolder);
    if (!inspection.facts.exists)
        return false;
    // The facts are judged before anything runs. A refused script stays where it is and is judged
    // again at the next call.
    if (const std::optional<QString> refusal = update::scriptRefusal(inspection.facts)) {
        logging::logError(
            QStringLiteral("Update script %1 skipped: %2").arg(update::updateScriptName, *refusal));
        trace(QStringLiteral("Update script skipped: %1").arg(*refusal));
        return false;
    }
    trace(QStringLiteral("Run update script"));
    // The digest must be taken before the script runs, since afterwards the former content may be
    // gone.
    const std::optional<update::FileDigest> before = update::digestOfFile(hooks_.programFile);
    const quint32 code = hooks_.runUpdateScript(hooks_.programFolder);
    if (code != elevation::ok) {
        logging::logError(QStringLiteral("Update script: %1").arg(elevation::errorText(code)));
        return false;
    }
    const std::optional<update::FileDigest> after = update::digestOfFile(hooks_.programFile);
    // Compares content, so a file rewritten with the same bytes does not count as replaced. If
    // either digest could not be read, the answer is also no and no restart follows.
    const bool replaced = before && after && before->sha256 != after->sha256;
    logging::logInfo(QStringLiteral("Update script applied%1")
                         .arg(replaced ? QStringLiteral("; the new program starts") : QString()));
    // This process still runs the former program file. A script that is still there would
    // run again at every start, so only one that removed itself leads to a restart.
    if (!replaced || QFile::exists(QDir(hooks_.programFolder).filePath(update::updateScriptName)))
        return false;
    hooks_.restartProgram();
    return true;
}

// Waits for the server's answer and returns it, including a Failed one. An empty result means that
// no answer came, for instance because the server setting or the public key is missing, in which
// case no job is started.
std::optional<update::CheckResult> TProgramUpdate::check()
{
    const QString iniPath = QDir(hooks_.programFolder).filePath(VeridaneSettings::fileName());
    QStringList problems;
    const update::UpdateSettings settings =
        update::UpdateSettings::load(iniPath, hooks_.secrets, &problems);
    for (const QString &problem : problems)
        trace(QStringLiteral("Program update: %1").arg(problem));
    if (!settings.configured()) {
        trace(QStringLiteral("Program update: no update server set ([Update] Server)"));
        return std::nullopt;
    }
    const update::PublicKeyChoice key = update::updatePublicKey(hooks_.programFolder);
    if (!key.pem) {
        trace(QStringLiteral("Program update: %1").arg(key.problem));
        return std::nullopt;
    }
    update::TUpdateJob job(hooks_.fetcher(settings), update::updateSource(test_), *key.pem);
    std::optional<update::CheckResult> result;
    QEventLoop loop;
    // Connected before the start so that the answer cannot be missed. The lambda writes to local
    // variables, which is sound because this method does not return before the loop ends.
    connect(&job, &update::TUpdateJob::checkFinished, &loop,
            [&](const update::CheckResult &checked) {
                result = checked;
                loop.quit();
            });
    job.startCheck(hooks_.installedVersion);
    // Painting and network events go on, but clicks and keys are held back until later, so the
    // user cannot start a second check from inside this one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (result && result->kind == update::CheckResult::Kind::Failed)
        trace(QStringLiteral("Program update: %1").arg(result->error));
    else if (result)
        trace(QStringLiteral("Program update: server has version %1, installed %2")
                  .arg(result->control.version, hooks_.installedVersion));
    return result;
}

// Returns whether the wizard was shown, not whether an update was installed: false means only that
// the user declined the question.
bool TProgramUpdate::offer(const update::CheckResult &result)
{
    if (!hooks_.dialogs->confirm(window_, tr("Eine neue Programmversion ist verfügbar!")))
        return false;
    const QString iniPath = QDir(hooks_.programFolder).filePath(VeridaneSettings::fileName());
    const update::UpdateSettings settings = update::UpdateSettings::load(iniPath, hooks_.secrets);
    const update::PublicKeyChoice key = update::updatePublicKey(hooks_.programFolder);
    // The job of check() ended with that method, so a new one is built from freshly loaded
    // settings. It is declared before the wizard, which works on it, and so is destroyed after it.
    update::TUpdateJob job(hooks_.fetcher(settings), update::updateSource(test_),
                           key.pem.value_or(QByteArray()));
    // Determined once and copied into the callback, so that download and placing use the same
    // folder even if the write permission changes in between.
    const QString staging = stagingFolder();
    trace(QStringLiteral("Program update: staging folder %1").arg(staging));
    TUpdateWizard wizard(
        job, result.control, staging, hooks_.installedVersion,
        [this, staging] { return finishDownload(staging); }, window_);
    if (hooks_.runModal)
        hooks_.runModal(wizard);
    else
        wizard.exec();
    return true;
}

QString TProgramUpdate::stagingFolder() const
{
    // This choice also decides how the update is installed: placeUpdate() recognises the folder
    // inside the program folder and places the script directly, while any other folder takes the
    // elevated way.
    return hooks_.programFolderWritable() ? update::stagingFolderOf(hooks_.programFolder)
                                          : hooks_.userStagingFolder;
}

// Returns nothing on success and the text for the user on failure. Technical details go to the
// trace only.
std::optional<QString> TProgramUpdate::placeUpdate(const QString &stagingFolder)
{
    if (stagingFolder == update::stagingFolderOf(hooks_.programFolder)) {
        QString why;
        if (update::placeUpdateScript(stagingFolder, hooks_.programFolder, &why))
            return std::nullopt;
        trace(QStringLiteral("Program update: %1").arg(why));
        return tr("Das Update kann nicht eingerichtet werden. Das installierte Programm bleibt "
                  "unverändert.");
    }
    // The program folder belongs to root: root verifies the download again and takes it over.
    quint32 code = elevation::generalFailure;
    try {
        code = hooks_.installStagedUpdate(stagingFolder);
    } catch (const std::exception &e) {
        trace(QStringLiteral("Program update: install staged update: %1")
                  .arg(QString::fromUtf8(e.what())));
    }
    if (code == elevation::ok)
        return std::nullopt;
    trace(QStringLiteral("Program update: install staged update: %1")
              .arg(elevation::errorText(code)));
    // A refused elevation is the user's own decision and gets its own text instead of an error
    // code in brackets.
    if (code == elevation::cancelled)
        return tr("Die Administratorrechte für das Update wurden nicht erteilt. Das installierte "
                  "Programm bleibt unverändert.");
    QString reason = elevation::errorText(code);
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1); // it stands in brackets inside a sentence
    return tr("Das Update konnte nicht mit Administratorrechten eingerichtet werden (%1). Das "
              "installierte Programm bleibt unverändert.")
        .arg(reason);
}

// The steps depend on their order: stop the service, confirm its state, place the update, request
// the restart. The returned pair holds success and the text for the wizard; failures are also
// shown in a dialog here.
std::pair<bool, QString> TProgramUpdate::finishDownload(const QString &stagingFolder)
{
    const auto status = [this] {
        return hooks_.serviceStatus ? hooks_.serviceStatus() : service_status::notAvailable;
    };
    // The service must not run while the files are replaced.
    bool stoppedHere = false;
    if (!update::restartAllowed(status()) && hooks_.stopService) {
        // Set before the call, so an attempt that reports an error or throws still counts and the
        // service is started again if placing fails. A service that was already stopped stays
        // stopped.
        stoppedHere = true;
        try {
            const quint32 code = hooks_.stopService();
            if (code != elevation::ok)
                trace(QStringLiteral("Program update: stop service: %1")
                          .arg(elevation::errorText(code)));
        } catch (const std::exception &e) {
            trace(QStringLiteral("Program update: stop service: %1")
                      .arg(QString::fromUtf8(e.what())));
        }
    }
    // The status is read a second time because it decides, not the code of the stop: a failed call
    // does not matter if the service is down, and a successful one does not help if it still runs.
    if (!update::restartAllowed(status())) {
        const QString text = tr("Der Veridane-Dienst wurde nicht beendet! Vor dem Update muss der "
                                "Dienst beendet sein!");
        hooks_.dialogs->error(window_, text);
        return {false, text};
    }
    if (const std::optional<QString> text = placeUpdate(stagingFolder)) {
        // No update follows: the monitoring must not stay off.
        if (stoppedHere && hooks_.startService) {
            // An exception must not escape here, or the user would never see why the update
            // failed. The result of the start is only traced and does not change the outcome.
            try {
                const quint32 code = hooks_.startService();
                trace(QStringLiteral("Program update: start service again: %1")
                          .arg(elevation::errorText(code)));
            } catch (const std::exception &e) {
                trace(QStringLiteral("Program update: start service again: %1")
                          .arg(QString::fromUtf8(e.what())));
            }
        }
        hooks_.dialogs->error(window_, *text);
        return {false, *text};
    }
    trace(QStringLiteral("Program update: update script placed, restart"));
    // Comes only after the update is in place, because the script takes effect through
    // runPendingUpdateScript() in a later start.
    hooks_.restartProgram();
    return {true, tr("Das Update wurde geladen und geprüft. Das Programm wird neu gestartet.")};
}

// The quiet variant: a failed check or an up-to-date program leaves at most a trace, no dialog.
// True means that the wizard was shown, whatever its outcome.
bool TProgramUpdate::startupCheck()
{
    const std::optional<update::CheckResult> result = check();
    if (!result || !result->offered())
        return false;
    return offer(*result);
}

// The user asked for this check, so each outcome gets an answer, unlike in startupCheck().
void TProgramUpdate::aclCheckForUpdateExecute()
{
    const std::optional<update::CheckResult> result = check();
    // A missing setting, a missing key and a failed check share one message; check() traces the
    // particular cause.
    if (!result || result->kind == update::CheckResult::Kind::Failed) {
        hooks_.dialogs->error(window_, noConnectionText());
        return;
    }
    if (!result->offered()) {
        hooks_.dialogs->information(
            window_, tr("Es ist keine neue Programmversion verfügbar (installiert: %1).")
                         .arg(hooks_.installedVersion));
        return;
    }
    offer(*result);
}

} // namespace desktop
