/*
 * Runs a private D-Bus daemon and, on it, a python3-dbusmock process that takes logind's name.
 * PrivateBus comes first, since its address is what LogindMock hands both to its own client
 * connection and to the mock process. Through that connection the tests shape the mock and send
 * its signals over dbusmock's control interface, and read inhibitors over logind's own. Starting
 * up blocks until the service is there or time runs out, so isRunning() has to be checked before
 * use.
 */
#include "logind_mock.h"

#include "process_stop.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTest>

namespace testing_support {

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
constexpr int startTimeoutMs = 15000;

QStringList mockArguments(LogindMock::Kind kind)
{
    // Debian's interpreter: the python3 on PATH may lack Debian's modules.
    if (kind == LogindMock::Kind::Template)
        return {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                QStringLiteral("--template"), QStringLiteral("logind")};
    // Without a template dbusmock takes the name, path and interface from the command line and
    // offers an object without logind's methods.
    return {QStringLiteral("-m"),
            QStringLiteral("dbusmock"),
            QStringLiteral("--system"),
            loginService,
            loginPath,
            loginManager};
}

} // namespace

PrivateBus::PrivateBus()
{
    const QString socket = dir_.filePath(QStringLiteral("system_bus_socket"));
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--address=unix:path=") + socket,
                   QStringLiteral("--print-address")});
    // The daemon prints its address once it listens, so waiting for that line also waits for the
    // bus to be ready. If none comes, the address stays empty and isRunning() is false.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(deadline.remainingTime())) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Runs before the members are destroyed, so the daemon ends while the folder with its socket
    // still exists.
    stopProcess(daemon_, 5000);
}

QString PrivateBus::deadAddress() const
{
    return QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no_bus_here"));
}

// Qt keeps bus connections by name and returns the existing one for a known name. The name is
// fixed, so only one mock may be alive at a time; a second would get the first one's bus.
LogindMock::LogindMock(const QString &busAddress, Kind kind)
    : connectionName_(QStringLiteral("logind-mock-client"))
    , bus_(QDBusConnection::connectToBus(busAddress, connectionName_))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes "--system" mean the private bus. Only the child's environment changes, not that of the
    // test.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    mock_.setProcessEnvironment(environment);
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock_.start(QStringLiteral("/usr/bin/python3"), mockArguments(kind));
    if (!mock_.waitForStarted() || !bus_.isConnected())
        return;
    // A started process has not yet claimed its name on the bus, so the registered name is the
    // sign of readiness. The loop also ends early when the mock exits, and running_ then stays
    // false.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired() && mock_.state() == QProcess::Running) {
        if (bus_.interface()->isServiceRegistered(loginService).value()) {
            running_ = true;
            return;
        }
        QTest::qWait(20);
    }
}

LogindMock::~LogindMock()
{
    stopProcess(mock_, 5000);
    // Frees the fixed name, so that the next mock connects to its own bus.
    QDBusConnection::disconnectFromBus(connectionName_);
}

QDBusMessage LogindMock::callMock(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(loginService, loginPath, mockInterface, method);
    call.setArguments(arguments);
    return bus_.call(call);
}

bool LogindMock::refuseInhibit()
{
    // The arguments are interface, method, input signature, output signature and the Python code
    // to run on a call. "ssss" and "h" are the signature of logind's Inhibit: four strings in, a
    // file descriptor out.
    const QDBusMessage reply = callMock(
        QStringLiteral("AddMethod"),
        {loginManager, QStringLiteral("Inhibit"), QStringLiteral("ssss"), QStringLiteral("h"),
         QStringLiteral("raise dbus.exceptions.DBusException('Permission denied', "
                        "name='org.freedesktop.DBus.Error.AccessDenied')")});
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool LogindMock::emitManagerSignal(const QString &name, bool value)
{
    // The last argument is itself a list with one entry for each signal argument, here a single
    // boolean to match the signature "b".
    const QDBusMessage reply =
        callMock(QStringLiteral("EmitSignal"),
                 {loginManager, name, QStringLiteral("b"),
                  QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(value))})});
    return reply.type() == QDBusMessage::ReplyMessage;
}

QList<Inhibitor> LogindMock::inhibitors()
{
    const QDBusMessage reply = bus_.call(QDBusMessage::createMethodCall(
        loginService, loginPath, loginManager, QStringLiteral("ListInhibitors")));
    QList<Inhibitor> list;
    // A failed call and a list without inhibitors both come back empty.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return list;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Inhibitor inhibitor;
        // Not kept, but they have to be read, since the fields of a structure come in order and
        // these two end it.
        uint uid = 0;
        uint pid = 0;
        argument.beginStructure();
        argument >> inhibitor.what >> inhibitor.who >> inhibitor.why >> inhibitor.mode >> uid >>
            pid;
        argument.endStructure();
        list.append(inhibitor);
    }
    argument.endArray();
    return list;
}

bool LogindMock::waitForInhibitorCount(qsizetype count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Looks before it checks the time, so even a timeout of 0 gets one try. qWait() keeps events
    // running, which lets code in the same thread take or release its inhibitors meanwhile.
    while (inhibitors().size() != count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace testing_support
