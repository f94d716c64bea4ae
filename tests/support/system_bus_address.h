/*
 * Redirects the process-wide system bus address and puts the former state back when the object
 * dies.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace testing_support {

// Points DBUS_SYSTEM_BUS_ADDRESS at the test's bus for the life of the object.
class SystemBusAddress
{
public:
    explicit SystemBusAddress(const QString &address)
        : previous_(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"))
        , wasSet_(qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"))
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    }
    ~SystemBusAddress()
    {
        if (wasSet_)
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", previous_);
        else
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    SystemBusAddress(const SystemBusAddress &) = delete;
    SystemBusAddress &operator=(const SystemBusAddress &) = delete;

private:
    QByteArray previous_;
    // Tells an unset variable from one set to an empty value, since previous_ is empty in both
    // cases.
    bool wasSet_;
};

} // namespace testing_support
