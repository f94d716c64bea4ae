#pragma once

#include "service_control.h"

// The service as it runs without systemd: started as a detached process, known to run by the
// lock on its pid file, stopped with SIGTERM.
class PidFileServiceControl : public ServiceControl
{
public:
    PidFileServiceControl(const QString &serviceName, QString serviceProgram, QString serviceHome);

    int status() override;
    bool startAndWait() override;
    bool stopAndWait() override;

private:
    QString pidFilePath_;
    QString serviceProgram_;
    QString serviceHome_;
};
