#pragma once

#include "shared/desktop_records.h"

#include <QObject>
#include <QTimer>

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

    explicit TLinkStatus(TVeridanesList<desktop::RVeridane> &devices, QObject *parent = nullptr);

    LinkPanelState PanelState() const { return state_; }
    bool ReconnectPending() const { return tiReconnectTcpMsg.isActive(); }
    // Tests shorten the 15 s.
    void SetReconnectInterval(int milliseconds);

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

private:
    void setState(LinkPanelState state);

    TVeridanesList<desktop::RVeridane> &devices_;
    LinkPanelState state_ = LinkPanelState::Offline;
    QTimer tiReconnectTcpMsg;
};

} // namespace desktop
