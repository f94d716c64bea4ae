#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// Queries, starts and stops the service of this computer. Starting and stopping need root;
// querying does not.
class ServiceControl
{
public:
    virtual ~ServiceControl() = default;

    // One of service_status; -1 when the service is not installed or its state is unreadable.
    virtual int status() = 0;
    // Sends the start and waits for "running"; true when it got there within the wait bound.
    virtual bool startAndWait() = 0;
    // Sends the stop and waits for "stopped"; true when it got there within the wait bound.
    virtual bool stopAndWait() = 0;

    bool isRunning();
    bool isStopped();

    // A service that stays pending is given up on after this long.
    void setWaitBound(std::chrono::milliseconds bound) { waitBound_ = bound; }
    std::chrono::milliseconds waitBound() const { return waitBound_; }
    // Runs between two looks at the state, so a window stays responsive during the wait.
    void setWhileWaiting(std::function<void()> pump) { whileWaiting_ = std::move(pump); }

protected:
    // Looks at the state until `done` says so or the bound runs out; true when `done` did.
    bool waitUntil(const std::function<bool()> &done);

private:
    std::chrono::milliseconds waitBound_ = std::chrono::seconds(60);
    std::function<void()> whileWaiting_;
};

struct ServiceControlOptions
{
    QString serviceName;    // compared without regard to case
    QString serviceProgram; // the service's program file (pid-file back end)
    QString serviceHome;    // its program folder, where it keeps its pid file
    // systemd where it is the init system (/run/systemd/system exists), else the pid file.
    enum class Backend
    {
        Automatic,
        Systemd,
        PidFile
    } backend = Backend::Automatic;
};

std::unique_ptr<ServiceControl> makeServiceControl(const ServiceControlOptions &options);
bool systemdIsInitSystem();
