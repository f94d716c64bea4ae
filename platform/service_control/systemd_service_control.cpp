/*
 * Controls the service as a systemd unit through blocking D-Bus calls on a connection of its own.
 * status() looks up the unit's object path each time, reads LoadState and ActiveState there and
 * has them mapped to a service state. startAndWait() and stopAndWait() send a job only from the
 * opposite settled state; sendJob() queues it and waitFor() then polls status() until the goal, a
 * failure or the wait bound.
 */
#include "systemd_service_control.h"

#include "service_status.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");

QDBusMessage managerCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(systemdService, managerPath, managerInterface, method);
    call.setArguments(arguments);
    return call;
}

// The address as it stands now: libdbus keeps the first system bus address a process used.
QString systemBusAddress()
{
    return qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS",
                                QStringLiteral("unix:path=/run/dbus/system_bus_socket"));
}

} // namespace

SystemdServiceControl::SystemdServiceControl(const QString &serviceName)
    : unit_(canonicalServiceName(serviceName) + QStringLiteral(".service"))
    , connectionName_(QStringLiteral("veridane-service-control-%1").arg(quintptr(this), 0, 16))
    , bus_(QDBusConnection::connectToBus(systemBusAddress(), connectionName_))
{}

SystemdServiceControl::~SystemdServiceControl()
{
    QDBusConnection::disconnectFromBus(connectionName_);
}

QString SystemdServiceControl::unitPath()
{
    if (!bus_.isConnected())
        return {};
    // GetUnit knows loaded units only; LoadUnit also finds an installed unit nobody loaded yet.
    for (const QString &method : {QStringLiteral("GetUnit"), QStringLiteral("LoadUnit")}) {
        // GetUnit answers with an error for a unit that is not loaded, which sends the loop on to
        // LoadUnit. LoadUnit can also give a path for a unit that has no file; that shows later in
        // LoadState.
        const QDBusReply<QDBusObjectPath> reply = bus_.call(managerCall(method, {unit_}));
        if (reply.isValid())
            return reply.value().path();
    }
    return {};
}

int SystemdServiceControl::status()
{
    const QString path = unitPath();
    if (path.isEmpty())
        return service_status::notAvailable;
    const auto property = [&](const QString &name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            systemdService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call.setArguments({unitInterface, name});
        const QDBusReply<QDBusVariant> reply = bus_.call(call);
        // A failed read becomes an empty string, which fromSystemdUnit() maps to notAvailable for
        // either property.
        return reply.isValid() ? reply.value().variant().toString() : QString();
    };
    return service_status::fromSystemdUnit(property(QStringLiteral("LoadState")),
                                           property(QStringLiteral("ActiveState")));
}

bool SystemdServiceControl::sendJob(const QString &method)
{
    // "replace" lets this job take the place of a conflicting queued one. A valid reply says only
    // that the job was queued, not that it finished, so the callers still have to wait.
    const QDBusReply<QDBusObjectPath> reply =
        bus_.call(managerCall(method, {unit_, QStringLiteral("replace")}));
    return reply.isValid();
}

bool SystemdServiceControl::waitFor(int goal)
{
    int last = service_status::notAvailable;
    // Just after the job is sent the unit may still show its old state. In a start, a first
    // reading of stopped therefore keeps the wait going, while stopped, startPending, stopped ends
    // it as a failure.
    bool sawPending = false;
    // Only pending states are waited out: a unit that fails on its way ends the wait.
    waitUntil([&] {
        last = status();
        sawPending = sawPending || service_status::isPending(last);
        return last == goal || last == service_status::notAvailable ||
               (sawPending && !service_status::isPending(last));
    });
    // The last reading decides, so the result of waitUntil() is not needed: after a timeout or a
    // failure it differs from the goal.
    return last == goal;
}

bool SystemdServiceControl::startAndWait()
{
    // A pending or unavailable service gives false at once, without a job being sent.
    const int before = status();
    if (before != service_status::stopped)
        return before == service_status::running;
    return sendJob(QStringLiteral("StartUnit")) && waitFor(service_status::running);
}

bool SystemdServiceControl::stopAndWait()
{
    const int before = status();
    if (before != service_status::running)
        return before == service_status::stopped;
    return sendJob(QStringLiteral("StopUnit")) && waitFor(service_status::stopped);
}
