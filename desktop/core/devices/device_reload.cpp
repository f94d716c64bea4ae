/*
 * Reads the devices into a fresh list and hands it over only if the database could be read. Reload
 * and the retry timer both end in readOnce, which starts the single-shot timer again after each
 * unreadable result.
 */
#include "desktop/core/devices/device_reload.h"

#include <QCoreApplication>

namespace desktop {

TDeviceReload::TDeviceReload(Read read, Apply apply, QObject *parent)
    : QObject(parent)
    , read_(std::move(read))
    , apply_(std::move(apply))
{
    retry_.setSingleShot(true);
    retry_.setInterval(RetryInterval);
    connect(&retry_, &QTimer::timeout, this, [this] { readOnce(); });
}

LoadDevicesResult TDeviceReload::Reload(const MainWindowOptions &options)
{
    retry_.stop();
    options_ = options;
    return readOnce();
}

LoadDevicesResult TDeviceReload::readOnce()
{
    TVeridanesList<RVeridane> list;
    // A copy, so a failed read leaves options_ intact for the retry.
    MainWindowOptions options = options_;
    LoadDevicesResult result = read_(list, options);
    if (result.unreadable) {
        retry_.start();
        // exchange() returns the old value: only the first failure in a row emits the signal.
        if (!std::exchange(told_, true))
            emit DevicesUnreadable(QCoreApplication::translate(
                "desktop::TDeviceReload",
                "Die Geräte konnten nicht neu aus der Datenbank gelesen werden. Die bisher "
                "angezeigten Geräte bleiben stehen; sie werden neu gelesen, sobald die Datenbank "
                "wieder antwortet."));
        return result;
    }
    told_ = false;
    apply_(list, options);
    emit DevicesRead(result);
    return result;
}

} // namespace desktop
