#include "desktop/core/link/link_status.h"

#include "desktop/core/dispatch/devices_offline.h"

namespace desktop {

TLinkStatus::TLinkStatus(TVeridanesList<desktop::RVeridane> &devices, QObject *parent)
    : QObject(parent)
    , devices_(devices)
{
    tiReconnectTcpMsg.setSingleShot(true);
    tiReconnectTcpMsg.setInterval(ReconnectIntervalMs);
    connect(&tiReconnectTcpMsg, &QTimer::timeout, this, &TLinkStatus::ReconnectRequested);
}

void TLinkStatus::SetReconnectInterval(int milliseconds)
{
    tiReconnectTcpMsg.setInterval(milliseconds);
}

void TLinkStatus::ShowServiceOnline()
{
    tiReconnectTcpMsg.stop();
    setState(LinkPanelState::Online);
}

void TLinkStatus::ShowServiceOffline()
{
    setState(LinkPanelState::Offline);
    tiReconnectTcpMsg.start();
    MarkAllDevicesOffline(devices_);
    emit DevicesChanged();
    emit DownloadMenusEnabled();
}

void TLinkStatus::ConnectFailed()
{
    tiReconnectTcpMsg.start();
}

void TLinkStatus::setState(LinkPanelState state)
{
    if (state == state_) {
        return;
    }
    state_ = state;
    emit PanelStateChanged(state);
}

} // namespace desktop
