#pragma once

#include "desktop/core/devices/device_load.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace desktop {

// Reading the devices again while the program runs (after the options changed). Only a list
// read in full replaces the one shown: when the database cannot be read, the devices shown
// stay, the user is told once, and the read is tried again every RetryInterval until the
// database answers, as the service does with its own devices.
class TDeviceReload : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RetryInterval{10000};

    // Reads the devices into the empty list and the options.
    using Read = std::function<LoadDevicesResult(TVeridanesList<RVeridane> &, MainWindowOptions &)>;
    // Puts what was read in place of what is shown.
    using Apply = std::function<void(TVeridanesList<RVeridane> &, MainWindowOptions &)>;

    TDeviceReload(Read read, Apply apply, QObject *parent = nullptr);

    // Tests shorten the retry.
    void SetRetryInterval(std::chrono::milliseconds interval) { retry_.setInterval(interval); }
    bool RetryPending() const { return retry_.isActive(); }

    // Reads now, starting from the options shown; a retry waiting is dropped. Returns this
    // read's result (unreadable: the devices shown stayed).
    LoadDevicesResult Reload(const MainWindowOptions &options);

signals:
    // A list was read and is shown now; the menus follow `result.menus`.
    void DevicesRead(const desktop::LoadDevicesResult &result);
    // The database could not be read: the user's text, once until a read succeeds again.
    void DevicesUnreadable(const QString &text);

private:
    LoadDevicesResult readOnce();

    Read read_;
    Apply apply_;
    MainWindowOptions options_;
    bool told_ = false;
    QTimer retry_;
};

} // namespace desktop
