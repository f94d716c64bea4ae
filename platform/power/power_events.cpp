/*
 * Turns logind's sleep and shutdown signals into Qt signals and delays suspend by holding an
 * inhibitor descriptor. start() opens a private bus connection, subscribes, and then asks for the
 * descriptor asynchronously; takeInhibitor() stores it when the answer arrives. In a suspend,
 * onPrepareForSleep(true) announces the event, suspendHandled() drops the descriptor, and
 * onPrepareForSleep(false) announces the resume and asks for a new one. sleeping_ and
 * suspendHandled_ together tell whether a late answer is still wanted.
 */
#include "platform/power/power_events.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");

QString systemBusAddress()
{
    return qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS",
                                QStringLiteral("unix:path=/run/dbus/system_bus_socket"));
}

} // namespace

// The object's address in hex keeps the connection name unique among live instances, so closing
// one connection by name leaves the others alone.
PowerEvents::PowerEvents(QString who, QObject *parent)
    : QObject(parent)
    , who_(std::move(who))
    , connectionName_(QStringLiteral("veridane-power-%1").arg(quintptr(this), 0, 16))
{}

PowerEvents::~PowerEvents()
{
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool PowerEvents::start()
{
    // A connection of its own, to the address as it stands now: libdbus would keep the first
    // system bus address a process ever used.
    QDBusConnection bus = QDBusConnection::connectToBus(systemBusAddress(), connectionName_);
    if (!bus.isConnected())
        return fail(QStringLiteral("No system bus: %1").arg(bus.lastError().message()));
    const QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon || !daemon->isServiceRegistered(loginService).value())
        return fail(QStringLiteral("No logind on the system bus: no suspend and resume events"));

    // The && stops at the first subscription that fails; fail() then closes the connection, and a
    // subscription already made goes with it.
    const bool subscribed =
        bus.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForSleep"), this,
                    SLOT(onPrepareForSleep(bool))) &&
        bus.connect(loginService, loginPath, loginManager, QStringLiteral("PrepareForShutdown"),
                    this, SLOT(onPrepareForShutdown(bool)));
    if (!subscribed)
        return fail(QStringLiteral("Cannot subscribe to logind's signals: %1")
                        .arg(bus.lastError().message()));
    error_.clear();
    requestInhibitor();
    return true;
}

bool PowerEvents::fail(const QString &message)
{
    error_ = message;
    QDBusConnection::disconnectFromBus(connectionName_);
    return false;
}

void PowerEvents::suspendHandled()
{
    if (sleeping_)
        suspendHandled_ = true;
    // Replacing the descriptor lets go of the held one, and its closing is what tells logind that
    // the delay is over. This happens outside a suspend too, and then no new one is requested
    // before the next resume.
    inhibitor_ = QDBusUnixFileDescriptor();
}

void PowerEvents::onPrepareForSleep(bool start)
{
    if (start) {
        sleeping_ = true;
        // Left set from the previous suspend, this would make takeInhibitor() drop a descriptor
        // the service still needs.
        suspendHandled_ = false;
        emit powerEvent(suspendEvent);
        return;
    }
    // Cleared before the new request, because takeInhibitor() discards an answer while a handled
    // suspend is still marked as going on.
    sleeping_ = false;
    emit powerEvent(resumeEvent);
    requestInhibitor();
}

void PowerEvents::onPrepareForShutdown(bool start)
{
    if (start)
        emit shutdownAnnounced();
    else
        emit shutdownCancelled();
}

void PowerEvents::requestInhibitor()
{
    // Keeps to one descriptor and one open request. A resume after a suspend that was never
    // handled finds the old descriptor still held and keeps it.
    if (inhibitor_.isValid() || inhibitorRequested_)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(loginService, loginPath, loginManager,
                                                       QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode in this order. "delay" postpones the sleep for a
    // limited time, where "block" would forbid it.
    call << QStringLiteral("sleep") << who_
         << QStringLiteral("Closes its database before the machine sleeps")
         << QStringLiteral("delay");
    const QDBusConnection bus(connectionName_);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    inhibitorRequested_ = true;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PowerEvents::takeInhibitor);
}

void PowerEvents::takeInhibitor(QDBusPendingCallWatcher *watcher)
{
    inhibitorRequested_ = false;
    watcher->deleteLater();
    // deleteLater() frees the watcher only once control is back in the event loop, so it can still
    // be read here.
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    if (reply.isError()) {
        emit inhibitorFailed(
            QStringLiteral("logind refused the sleep inhibitor: %1").arg(reply.error().message()));
        return;
    }
    // An answer that comes after the service let the suspend go on would only hold it up.
    if (sleeping_ && suspendHandled_)
        return;
    inhibitor_ = reply.value();
}
