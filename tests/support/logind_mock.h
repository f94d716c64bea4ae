#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

namespace testing_support {

// A bus daemon of the test's own, standing in for the system bus.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // A socket address where no bus listens.
    QString deadAddress() const;

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

struct Inhibitor
{
    QString what, who, why, mode;
};

// python3-dbusmock playing logind on a private bus: its signals are sent on request and its
// inhibitor list is read back.
class LogindMock
{
public:
    // The logind template, or a bare object with logind's names and no methods.
    enum class Kind
    {
        Template,
        Bare
    };
    LogindMock(const QString &busAddress, Kind kind = Kind::Template);
    ~LogindMock();
    bool isRunning() const { return running_; }

    // Gives a bare mock an Inhibit that fails with org.freedesktop.DBus.Error.AccessDenied.
    bool refuseInhibit();
    bool emitPrepareForSleep(bool start)
    {
        return emitManagerSignal(QStringLiteral("PrepareForSleep"), start);
    }
    bool emitPrepareForShutdown(bool start)
    {
        return emitManagerSignal(QStringLiteral("PrepareForShutdown"), start);
    }
    QList<Inhibitor> inhibitors();
    // Waits (running the event loop) until the inhibitor list has the given length.
    bool waitForInhibitorCount(qsizetype count, int timeoutMs = 5000);

private:
    bool emitManagerSignal(const QString &name, bool value);
    QDBusMessage callMock(const QString &method, const QVariantList &arguments);

    QString connectionName_;
    QDBusConnection bus_;
    QProcess mock_;
    bool running_ = false;
};

} // namespace testing_support
