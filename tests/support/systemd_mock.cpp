/*
 * Starts python3-dbusmock with its systemd template on the given bus and controls it over a
 * separate client connection. The constructor waits until the mock owns systemd's bus name, so a
 * test should check isRunning() before it goes on. The methods that change the mock go through
 * callMock(), which blocks for the answer, and they return true only when that is a normal reply
 * and not an error.
 */
#include "systemd_mock.h"

#include "process_stop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QTest>

namespace testing_support {

namespace {

const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

} // namespace

SystemdMock::SystemdMock(const QString &busAddress)
    : connectionName_(QStringLiteral("systemd-mock-client"))
    , bus_(QDBusConnection::connectToBus(busAddress, connectionName_))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With --system the mock connects to the address in this variable, so the private bus takes
    // the place of the system one.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    mock_.setProcessEnvironment(environment);
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: the python3 on PATH may lack Debian's modules.
    mock_.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                 QStringLiteral("--template"), QStringLiteral("systemd")});
    // running_ stays false here, and the loop below needs the connection to ask who owns the name.
    if (!mock_.waitForStarted() || !bus_.isConnected())
        return;
    const QDeadlineTimer deadline(15000);
    // A started interpreter has not yet claimed the name, so the bus is asked about every 20 ms; a
    // mock that exits ends the wait before the 15 seconds are up.
    while (!deadline.hasExpired() && mock_.state() == QProcess::Running) {
        if (bus_.interface()->isServiceRegistered(systemdService).value()) {
            running_ = true;
            return;
        }
        QTest::qWait(20);
    }
}

SystemdMock::~SystemdMock()
{
    stopProcess(mock_, 5000);
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Turns "foo-bar.service" into "/org/freedesktop/systemd1/unit/foo_bar_service". Names that differ
// only in dots and dashes share a path.
QString SystemdMock::unitPath(const QString &unit)
{
    QString escaped = unit;
    escaped.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return managerPath + QStringLiteral("/unit/") + escaped;
}

QDBusMessage SystemdMock::callMock(const QString &path, const QString &method,
                                   const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(systemdService, path, mockInterface, method);
    call.setArguments(arguments);
    return bus_.call(call);
}

bool SystemdMock::addUnit(const QString &name)
{
    return callMock(managerPath, QStringLiteral("AddMockUnit"), {name}).type() ==
           QDBusMessage::ReplyMessage;
}

bool SystemdMock::setActiveState(const QString &unit, const QString &state)
{
    const QVariantMap properties{{QStringLiteral("ActiveState"), state}};
    return callMock(unitPath(unit), QStringLiteral("UpdateProperties"), {unitInterface, properties})
               .type() == QDBusMessage::ReplyMessage;
}

bool SystemdMock::makeJobLeaveState(const QString &method, const QString &unit,
                                    const QString &state)
{
    // The mock runs this Python text at each later call of the method. The unit's path is fixed in
    // it, so a call that names another unit still changes this one, and the answer is the same job
    // path each time. The values stand in single quotes and must contain none.
    const QString code =
        QStringLiteral("objects['%1'].UpdateProperties('%2', {'ActiveState': '%3'}); "
                       "ret = '/org/freedesktop/systemd1/Job/99'")
            .arg(unitPath(unit), unitInterface, state);
    return callMock(managerPath, QStringLiteral("AddMethod"),
                    {managerInterface, method, QStringLiteral("ss"), QStringLiteral("o"), code})
               .type() == QDBusMessage::ReplyMessage;
}

bool SystemdMock::makeJobFail(const QString &method, const QString &errorName)
{
    // The raised exception reaches the caller as an error reply of that name, and no unit changes
    // its state.
    const QString code =
        QStringLiteral("raise dbus.exceptions.DBusException('refused by the test', name='%1')")
            .arg(errorName);
    return callMock(managerPath, QStringLiteral("AddMethod"),
                    {managerInterface, method, QStringLiteral("ss"), QStringLiteral("o"), code})
               .type() == QDBusMessage::ReplyMessage;
}

} // namespace testing_support
