#pragma once

#include "shared/desktop_records.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <optional>

// The link as the main window shows it: the status panel's state, the devices marked offline
// when the link is lost, and a reconnect 15 s after every loss or failed connect. Main thread.
namespace desktop {

// The status panel "Win-Dienst": red without a link, lime with one.
enum class LinkPanelState
{
    Offline, // red
    Online,  // lime
};

class TLinkStatus : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReconnectIntervalMs = 15000;
    // After the service was found running or started: how long its port may stay silent, and
    // how often a connect is tried meanwhile.
    static constexpr int ServicePortWaitMs = 30000;
    static constexpr int ServicePortPollMs = 500;

    explicit TLinkStatus(TVeridanesList<desktop::RVeridane> &devices, QObject *parent = nullptr);

    LinkPanelState PanelState() const { return state_; }
    bool ReconnectPending() const { return tiReconnectTcpMsg.isActive(); }
    // Tests shorten the 15 s.
    void SetReconnectInterval(int milliseconds);
    // The service runs (it was just started, or found running): it listens within a few
    // seconds, so a failed connect is tried again after ServicePortPollMs rather than 15 s,
    // for at most ServicePortWaitMs. When that ends without a link, ServicePortSilent is emitted
    // once and the 15 s rhythm takes over.
    void WaitForServicePort();
    // Tests shorten the 30 s.
    void SetServicePortWait(int milliseconds) { servicePortWaitMs_ = milliseconds; }
    bool WaitingForServicePort() const { return portWait_.has_value(); }

public slots:
    // The link is open: panel lime. Devices stay as they are until their snapshots arrive.
    void ShowServiceOnline();
    // The link is lost: panel red, reconnect timer on, every device marked offline
    // (DevicesChanged), download menus enabled again.
    void ShowServiceOffline();
    // A connect failed: the reconnect timer goes on; the panel stays red.
    void ConnectFailed();

signals:
    void PanelStateChanged(desktop::LinkPanelState state);
    // The device list changed as a whole: every grid reloads.
    void DevicesChanged();
    // The download menus are enabled again (a download cannot finish without the link).
    void DownloadMenusEnabled();
    // The reconnect timer fired: open the link again.
    void ReconnectRequested();
    // The running service's port did not answer within the wait.
    void ServicePortSilent();

private:
    void setState(LinkPanelState state);

    TVeridanesList<desktop::RVeridane> &devices_;
    LinkPanelState state_ = LinkPanelState::Offline;
    QTimer tiReconnectTcpMsg;
    QTimer tiPortPoll_;
    std::optional<QDeadlineTimer> portWait_;
    int servicePortWaitMs_ = ServicePortWaitMs;
};

} // namespace desktop
