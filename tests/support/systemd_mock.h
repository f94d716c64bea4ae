#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QVariantMap>

namespace testing_support {

// python3-dbusmock playing systemd's manager on a private bus: units are added by the test,
// their states set and their start and stop methods replaced.
class SystemdMock
{
public:
    explicit SystemdMock(const QString &busAddress);
    ~SystemdMock();
    bool isRunning() const { return running_; }

    bool addUnit(const QString &name);
    bool setActiveState(const QString &unit, const QString &state);
    // Replaces a manager method ("StartUnit", "StopUnit") by one that only sets the state.
    bool makeJobLeaveState(const QString &method, const QString &unit, const QString &state);
    // Replaces a manager method by one that answers with the D-Bus error `errorName`.
    bool makeJobFail(const QString &method, const QString &errorName);

private:
    static QString unitPath(const QString &unit);
    QDBusMessage callMock(const QString &path, const QString &method,
                          const QVariantList &arguments);

    QString connectionName_;
    QDBusConnection bus_;
    QProcess mock_;
    bool running_ = false;
};

} // namespace testing_support
