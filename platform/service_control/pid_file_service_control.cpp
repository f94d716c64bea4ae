/*
 * Starts, stops and queries the service through its pid file, without an init system. status()
 * takes a held lock as running and otherwise checks that the program file can be executed.
 * startAndWait() launches the program detached and polls until the lock is held or the child has
 * ended; stopAndWait() sends SIGTERM to the recorded process and polls until no holder is
 * reported.
 */
#include "pid_file_service_control.h"

#include "platform/service_host/pid_file.h"
#include "service_status.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

// A detached child is reaped by whoever adopts it; where nobody does, it stays a zombie.
bool processExists(qint64 pid)
{
    // Signal 0 only tests for the process; EPERM means that it exists but may not be signalled.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which may itself contain ')', so the last one
    // counts: in "42 (a) b) Z 1" the Z stands two places after it.
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

} // namespace

PidFileServiceControl::PidFileServiceControl(const QString &serviceName, QString serviceProgram,
                                             QString serviceHome)
    : pidFilePath_(PidFile::pathFor(serviceHome, canonicalServiceName(serviceName)))
    , serviceProgram_(std::move(serviceProgram))
    , serviceHome_(std::move(serviceHome))
{}

int PidFileServiceControl::status()
{
    if (PidFile::runningPid(pidFilePath_))
        return service_status::running;
    const QFileInfo program(serviceProgram_);
    return program.isFile() && program.isExecutable() ? service_status::stopped
                                                      : service_status::notAvailable;
}

bool PidFileServiceControl::startAndWait()
{
    const int before = status();
    if (before != service_status::stopped)
        return before == service_status::running;
    qint64 pid = 0;
    if (!QProcess::startDetached(serviceProgram_, {QStringLiteral("--home"), serviceHome_},
                                 serviceHome_, &pid))
        return false;
    // Running once it holds the lock; a service that ends during its start never gets there.
    bool ended = false;
    // The wait ends on either outcome, and ended tells them apart: a child that dies early stops
    // the polling before the bound runs out.
    const bool locked = waitUntil([&] {
        if (PidFile::runningPid(pidFilePath_))
            return true;
        ended = !processExists(pid);
        return ended;
    });
    return locked && !ended;
}

bool PidFileServiceControl::stopAndWait()
{
    const std::optional<qint64> pid = PidFile::runningPid(pidFilePath_);
    if (!pid)
        return status() == service_status::stopped;
    // ESRCH means the process went away after its id was read, so the wait below only has to
    // confirm it.
    if (::kill(pid_t(*pid), SIGTERM) != 0 && errno != ESRCH)
        return false;
    return waitUntil([&] { return !PidFile::runningPid(pidFilePath_); });
}
