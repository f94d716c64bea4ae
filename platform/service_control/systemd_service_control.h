/*
 * Declares the back end that drives a systemd unit over a D-Bus connection kept for the object's
 * lifetime.
 */
#pragma once

#include "service_control.h"

#include <QDBusConnection>

// The service as a systemd unit, through org.freedesktop.systemd1 on the system bus.
class SystemdServiceControl : public ServiceControl
{
public:
    explicit SystemdServiceControl(const QString &serviceName);
    ~SystemdServiceControl() override;
    // The destructor closes the connection by its name, so a copy with the same name would lose
    // its connection too.
    SystemdServiceControl(const SystemdServiceControl &) = delete;
    SystemdServiceControl &operator=(const SystemdServiceControl &) = delete;

    int status() override;
    bool startAndWait() override;
    bool stopAndWait() override;

    QString unitName() const { return unit_; }

private:
    QString unitPath();
    bool sendJob(const QString &method);
    bool waitFor(int goal);

    QString unit_;
    QString connectionName_;
    // Declared after connectionName_, which its initialiser reads; members are initialised in
    // declaration order.
    QDBusConnection bus_;
};
