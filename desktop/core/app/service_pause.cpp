/*
 * Stops the service before work that cannot run beside it, and starts it again when the firmware
 * updater does not come up. StartFirmwareUpdate builds on StopServiceForWork and goes on only when
 * that reports the service as stopped.
 */
#include "desktop/core/app/service_pause.h"

#include "desktop/core/app/program_paths.h"
#include "desktop/core/app/startup_decisions.h"

namespace desktop {

namespace {

int statusOf(const ServiceControlHooks &service)
{
    return service.status ? service.status() : serviceNotAvailable;
}

} // namespace

ServiceStop StopServiceForWork(const ServiceControlHooks &service)
{
    ServiceStop result;
    int status = statusOf(service);
    result.ranBefore = IsServiceRunning(status);
    if (!IsServiceStopped(status) && service.stop) {
        const int code = service.stop();
        if (code != 0) {
            // `stopped` stays false here, and the status is not asked again.
            result.stopError = quint32(code);
            return result;
        }
        // A result code of 0 is not taken as proof; the status read afterwards decides.
        status = statusOf(service);
    }
    result.stopped = IsServiceStopped(status);
    return result;
}

FirmwareUpdateStart StartFirmwareUpdate(const ServiceControlHooks &service,
                                        const QString &programFileFolder,
                                        const StartProgram &startProgram)
{
    using Result = FirmwareUpdateStart::Result;
    FirmwareUpdateStart start;
    start.stop = StopServiceForWork(service);
    if (start.stop.stopError) {
        start.result = Result::StopFailed;
        return start;
    }
    if (!start.stop.stopped) {
        start.result = Result::ServiceStillRuns;
        return start;
    }
    start.updater = firmwareUpdaterProgram(programFileFolder);
    if (startProgram(start.updater, {})) {
        start.result = Result::UpdaterStarted;
        return start;
    }
    start.result = Result::UpdaterFailed;
    // A service that was already stopped before the request stays stopped. restartCode is set only
    // when a start was tried.
    if (start.stop.ranBefore && service.start)
        start.restartCode = quint32(service.start());
    return start;
}

} // namespace desktop
