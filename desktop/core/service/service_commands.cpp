#include "desktop/core/service/service_commands.h"

#include "desktop/core/update/staged_update.h"
#include "desktop/core/update/update_script.h"
#include "platform/elevation/elevation.h"
#include "platform/service_control/service_status.h"
#include "platform/service_control/service_task.h"
#include "platform/version/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace desktop {

namespace {

quint32 serviceTask(const QString &programFile, const QString &parameters)
{
    // The update script left by an update, in the program's own folder.
    if (parameters == update::updateScriptTask)
        return update::runUpdateScriptTask(QFileInfo(programFile).absolutePath());
    // An update a user staged in a folder of their own: verified again and copied here.
    if (parameters.startsWith(update::stageUpdateTask))
        return update::runStageUpdateTask(parameters, QFileInfo(programFile).absolutePath(),
                                          fileVersionText());
    const std::unique_ptr<ServiceControl> control = serviceControlFor(programFile);
    return runServiceTask(*control, parameters);
}

} // namespace

std::unique_ptr<ServiceControl> serviceControlFor(const QString &programFile)
{
    const QString folder = QFileInfo(programFile).absolutePath();
    ServiceControlOptions options;
    options.serviceName = veridaneServiceName();
    options.serviceProgram = QDir(folder).filePath(QStringLiteral("VeriDane_Service"));
    options.serviceHome = folder;
    return makeServiceControl(options);
}

bool isElevatedStart(int argc, char *argv[])
{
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
    const QString parameters =
        elevation::ElevatedChildParams(QCoreApplication::arguments()).value_or(QString());
    return elevation::runElevatedChild(parameters, programFile, [&](const QString &task) {
        return serviceTask(programFile, task);
    });
}

ElevatedTask elevatedServiceTask(const QString &programFile, const QString &command,
                                 std::function<void()> whileWaiting)
{
    return [programFile, command, whileWaiting](const QString &task) {
        elevation::RunElevatedOptions options;
        options.programFile = programFile;
        if (!command.isEmpty())
            options.command = command;
        options.whileWaiting = whileWaiting;
        return elevation::RunElevated(
            task, [&](const QString &parameters) { return serviceTask(programFile, parameters); },
            options);
    };
}

} // namespace desktop
