/*
 * Holds what the service back ends share, the state checks and a polling wait, together with the
 * factory that picks the back end.
 */
#include "service_control.h"

#include "pid_file_service_control.h"
#include "service_status.h"
#include "systemd_service_control.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

bool ServiceControl::isRunning()
{
    return status() == service_status::running;
}

bool ServiceControl::isStopped()
{
    return status() == service_status::stopped;
}

bool ServiceControl::waitUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(waitBound_);
    while (true) {
        // Checked ahead of the deadline, so the state is looked at once more after the last sleep
        // before the wait gives up.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        if (whileWaiting_)
            whileWaiting_();
        QThread::msleep(50);
    }
}

bool systemdIsInitSystem()
{
    // sd_booted() makes the same test: the directory exists only where systemd runs as the init
    // system.
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

std::unique_ptr<ServiceControl> makeServiceControl(const ServiceControlOptions &options)
{
    using Backend = ServiceControlOptions::Backend;
    // An explicit choice of Systemd skips the directory test; only Automatic depends on it.
    const bool systemd = options.backend == Backend::Systemd ||
                         (options.backend == Backend::Automatic && systemdIsInitSystem());
    if (systemd)
        return std::make_unique<SystemdServiceControl>(options.serviceName);
    return std::make_unique<PidFileServiceControl>(options.serviceName, options.serviceProgram,
                                                   options.serviceHome);
}
