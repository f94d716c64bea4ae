/*
 * Tracks whether the link is up and decides when the next connect is requested. Two single-shot
 * timers end in the same ReconnectRequested signal: a slow one for normal retries and a fast one
 * used while portWait_ is running. Results of a connect come back through the Show methods and
 * ConnectFailed(), which pick or stop the timers.
 */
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
    tiPortPoll_.setSingleShot(true);
    tiPortPoll_.setInterval(ServicePortPollMs);
    connect(&tiPortPoll_, &QTimer::timeout, this, &TLinkStatus::ReconnectRequested);
}

void TLinkStatus::WaitForServicePort()
{
    if (state_ == LinkPanelState::Online)
        return;
    portWait_ = QDeadlineTimer(servicePortWaitMs_);
    // A connect that failed already is tried again now rather than in 15 s.
    if (tiReconnectTcpMsg.isActive()) {
        // Only a pending retry is brought forward. With no retry pending, a later ConnectFailed()
        // finds portWait_ set and chooses the fast timer itself.
        tiReconnectTcpMsg.stop();
        tiPortPoll_.start();
    }
}

void TLinkStatus::SetReconnectInterval(int milliseconds)
{
    tiReconnectTcpMsg.setInterval(milliseconds);
}

void TLinkStatus::ShowServiceOnline()
{
    tiReconnectTcpMsg.stop();
    tiPortPoll_.stop();
    portWait_.reset();
    setState(LinkPanelState::Online);
}

void TLinkStatus::ShowServiceOffline()
{
    setState(LinkPanelState::Offline);
    portWait_.reset();
    tiReconnectTcpMsg.start();
    // Devices are marked before DevicesChanged, so receivers that reload see them offline already.
    MarkAllDevicesOffline(devices_);
    emit DevicesChanged();
    emit DownloadMenusEnabled();
}

void TLinkStatus::ConnectFailed()
{
    if (portWait_ && !portWait_->hasExpired()) {
        tiPortPoll_.start();
        return;
    }
    tiReconnectTcpMsg.start();
    if (portWait_) {
        // Cleared before the signal, so one wait reports a silent port once and later failures
        // follow the slow rhythm.
        portWait_.reset();
        emit ServicePortSilent();
    }
}

void TLinkStatus::setState(LinkPanelState state)
{
    // Repeating the current state raises no signal.
    if (state == state_) {
        return;
    }
    state_ = state;
    emit PanelStateChanged(state);
}

} // namespace desktop
