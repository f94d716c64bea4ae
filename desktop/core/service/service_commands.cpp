/*
 * Carries out service and update tasks that need higher rights, on both sides of the elevation.
 * The desktop calls elevatedServiceTask(), whose function hands the task on together with the
 * service folder as an argument. The elevated copy is recognised by isElevatedStart() and
 * continues in runElevatedStart(), which checks that folder again before using it. Both sides end
 * in serviceTask(), which picks the handler for the task.
 */
#include "desktop/core/service/service_commands.h"

#include "desktop/core/update/staged_update.h"
#include "desktop/core/update/update_script.h"
#include "platform/elevation/elevation.h"
#include "platform/service_control/service_status.h"
#include "platform/service_control/service_task.h"
#include "platform/service_host/unit_install.h"
#include "platform/version/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace desktop {

namespace {

// Written by elevatedServiceTask() and read by runElevatedStart(); both must use the same word.
const QString homeOption = QStringLiteral("--home");

// The update script must match its task word exactly, while staging matches by prefix because its
// parameters follow in the same string. Whatever is left goes to the service control. The update
// tasks work in the program's folder and ignore serviceHome.
quint32 serviceTask(const QString &programFile, const QString &serviceHome,
                    const QString &parameters)
{
    // The update script left by an update, in the program's own folder.
    if (parameters == update::updateScriptTask)
        return update::runUpdateScriptTask(QFileInfo(programFile).absolutePath());
    // An update a user staged in a folder of their own: verified again and copied here.
    if (parameters.startsWith(update::stageUpdateTask))
        return update::runStageUpdateTask(parameters, QFileInfo(programFile).absolutePath(),
                                          fileVersionText());
    const std::unique_ptr<ServiceControl> control = serviceControlFor(programFile, serviceHome);
    return runServiceTask(*control, parameters);
}

// Whether the installed unit runs the service with this folder as its home.
bool unitServes(const QString &serviceHome)
{
    // A missing or unreadable unit file counts as not serving the folder, which leads
    // serviceControlFor() to the pid file.
    QFile unit(unitFilePath(UnitSpec{}));
    if (!unit.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QString> folder = unitProgramFolder(QString::fromUtf8(unit.readAll()));
    // Cleaning both sides makes "/opt/a/" equal to "/opt/a". The comparison is by text; symbolic
    // links are not resolved.
    return folder && QDir::cleanPath(*folder) == QDir::cleanPath(serviceHome);
}

} // namespace

std::unique_ptr<ServiceControl> serviceControlFor(const QString &programFile,
                                                  const QString &serviceHome)
{
    ServiceControlOptions options;
    options.serviceName = veridaneServiceName();
    options.serviceProgram =
        QDir(QFileInfo(programFile).absolutePath()).filePath(QStringLiteral("VeriDane_Service"));
    options.serviceHome = QDir(serviceHome).absolutePath();
    // A unit installed for another folder must not be used, or a start or stop would hit that
    // other service.
    if (!unitServes(options.serviceHome))
        options.backend = ServiceControlOptions::Backend::PidFile;
    return makeServiceControl(options);
}

std::optional<QString> checkedServiceHome(const QString &folder)
{
    // A null character would cut the path short in system calls, so that another folder than the
    // checked one would be opened. Comparing with cleanPath() refuses "/a/../b" and also "/a/"
    // with its trailing slash.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || folder.contains(QChar(0)) ||
        QDir::cleanPath(folder) != folder)
        return std::nullopt;
    const QFileInfo info(folder);
    // canonicalFilePath() resolves symbolic links, so a path with a link in it differs from its
    // result and is refused.
    if (!info.isDir() || info.canonicalFilePath() != folder)
        return std::nullopt;
    return folder;
}

bool isElevatedStart(int argc, char *argv[])
{
    // Reads argv directly, as no application object exists yet, and skips the program name at
    // index 0.
    for (int i = 1; i < argc; ++i)
        if (elevation::isElevationSwitch(QString::fromLocal8Bit(argv[i])))
            return true;
    return false;
}

int runElevatedStart(int argc, char *argv[])
{
    // A core application only: QtDBus wants one, and no window may appear.
    QCoreApplication app(argc, argv);
    const QString programFile = QCoreApplication::applicationFilePath();
    QStringList arguments = QCoreApplication::arguments();
    // Without the option the program's own folder is the service home. An empty optional means a
    // folder was given but refused.
    std::optional<QString> serviceHome = QFileInfo(programFile).absolutePath();
    if (const qsizetype at = arguments.indexOf(homeOption); at > 0) {
        // An option at the very end has no folder after it and counts as refused; it does not fall
        // back to the program's folder.
        serviceHome =
            at + 1 < arguments.size() ? checkedServiceHome(arguments[at + 1]) : std::nullopt;
        // Takes out the option and its value, so that only the elevation arguments remain to be
        // parsed. With 4 arguments and the option at index 3, the minimum is 1 and the removal
        // stays within the list.
        arguments.remove(at, qMin<qsizetype>(2, arguments.size() - at));
    }
    const QString parameters = elevation::ElevatedChildParams(arguments).value_or(QString());
    // A refused folder is answered here, before serviceTask() can touch a service or an update.
    return elevation::runElevatedChild(parameters, programFile, [&](const QString &task) {
        return serviceHome ? serviceTask(programFile, *serviceHome, task)
                           : elevation::generalFailure;
    });
}

ElevatedTask elevatedServiceTask(const QString &programFile, const QString &serviceHome,
                                 const QString &command, std::function<void()> whileWaiting)
{
    // The child accepts the folder only in its canonical form.
    const QString canonical = QFileInfo(serviceHome).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist; the absolute path then stands
    // in, so the child gets a definite path to judge.
    const QString home = canonical.isEmpty() ? QDir(serviceHome).absolutePath() : canonical;
    // Captured by value, because the returned function is called after these parameters are gone.
    return [programFile, home, command, whileWaiting](const QString &task) {
        elevation::RunElevatedOptions options;
        options.programFile = programFile;
        // An empty command leaves the default of the options in force.
        if (!command.isEmpty())
            options.command = command;
        options.whileWaiting = whileWaiting;
        // The child and the callback below get the same home, so the task concerns the same
        // service whichever of them runs it.
        options.childArguments = {homeOption, home};
        return elevation::RunElevated(
            task,
            [&](const QString &parameters) { return serviceTask(programFile, home, parameters); },
            options);
    };
}

} // namespace desktop
