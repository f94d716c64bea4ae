#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

// Work that needs the service out of the way (a database restore, a firmware update): the
// service is stopped first and, when the work cannot begin, started again if it ran before,
// so that nobody is left without monitoring and alarms.
namespace desktop {

// The service control as the desktop reaches it; an unset piece is not available here.
struct ServiceControlHooks
{
    std::function<int()> status; // startup_decisions.h values
    std::function<int()> stop;   // the elevated stop: its result code
    std::function<int()> start;  // the elevated start: its result code
};

struct ServiceStop
{
    bool ranBefore = false; // it ran when the work was asked for
    bool stopped = false;   // it is stopped now
    // The elevated stop's code when it failed; stopped is false then.
    std::optional<quint32> stopError;
};

// Stops the service when it is not known to be stopped, then asks again how it stands.
ServiceStop StopServiceForWork(const ServiceControlHooks &service);

using StartProgram = std::function<bool(const QString &program, const QStringList &arguments)>;

struct FirmwareUpdateStart
{
    enum class Result
    {
        StopFailed,       // the elevated stop failed: ServiceStop::stopError says why
        ServiceStillRuns, // the updater must not run beside the service
        UpdaterStarted,   // the service stays stopped; the next desktop start starts it again
        UpdaterFailed,
    };
    Result result = Result::ServiceStillRuns;
    ServiceStop stop;
    QString updater; // the updater's path, when one was to be started
    // UpdaterFailed with a service that ran before: the code of starting it again.
    std::optional<quint32> restartCode;
};

// Stops the service and starts the firmware updater of `programFileFolder`; a service stopped
// for an updater that did not start is started again.
FirmwareUpdateStart StartFirmwareUpdate(const ServiceControlHooks &service,
                                        const QString &programFileFolder,
                                        const StartProgram &startProgram);

} // namespace desktop
