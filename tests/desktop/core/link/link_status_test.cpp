/*
 * Checks how the status object follows the link to the service: the panel state, marking the
 * devices offline on a loss, and the timing of new connects. The tests call its methods in the
 * order a real link would and watch its signals through spies. Its timers need a running event
 * loop, which the waiting calls provide.
 */
#include "desktop/core/link/link_status.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop;

TEST(LinkStatus, StartsRedAndTurnsLimeWhenTheLinkOpens)
{
    TVeridanesList<RVeridane> devices;
    TLinkStatus status(devices);
    QSignalSpy changes(&status, &TLinkStatus::PanelStateChanged);
    EXPECT_EQ(status.PanelState(), LinkPanelState::Offline);
    status.ShowServiceOnline();
    EXPECT_EQ(status.PanelState(), LinkPanelState::Online);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].value<LinkPanelState>(), LinkPanelState::Online);
}

TEST(LinkStatus, LossMarksDevicesOfflineEnablesDownloadsAndReconnectsLater)
{
    TVeridanesList<RVeridane> devices;
    RVeridane device;
    device.State = QStringLiteral("Online");
    device.TimeStamp = QDateTime(QDate(2024, 2, 1), QTime(10, 11, 12));
    device.AlarmWarnung = QStringLiteral("Alarm");
    device.Inputs[3].Value = 7.5;
    device.Inputs[3].Status = QStringLiteral("*");
    device.Inputs[3].Warnung = 1;
    devices.Add(device);
    devices.SetModified(false);

    TLinkStatus status(devices);
    // Shortened from 15000 ms, so that the request arrives within the wait below.
    status.SetReconnectInterval(100);
    QSignalSpy reloads(&status, &TLinkStatus::DevicesChanged);
    QSignalSpy menus(&status, &TLinkStatus::DownloadMenusEnabled);
    QSignalSpy reconnects(&status, &TLinkStatus::ReconnectRequested);
    status.ShowServiceOnline();
    status.ShowServiceOffline();

    // Only the state, the time and the input values are cleared. The "*" status, the warning level
    // and AlarmWarnung stay, so the whole record is compared.
    RVeridane expected = device;
    expected.State = QStringLiteral("Offline");
    expected.TimeStamp = Variant();
    expected.Inputs[3].Value = Variant();
    EXPECT_EQ(devices.GetVeridane(0), expected);
    EXPECT_TRUE(devices.Modified());
    EXPECT_EQ(status.PanelState(), LinkPanelState::Offline);
    EXPECT_EQ(reloads.size(), 1);
    EXPECT_EQ(menus.size(), 1);
    EXPECT_TRUE(status.ReconnectPending());
    EXPECT_TRUE(reconnects.wait(5000));
    EXPECT_FALSE(status.ReconnectPending()); // one-shot: the next failure starts it again
}

TEST(LinkStatus, FailedConnectStartsTheTimerAndKeepsThePanelRed)
{
    TVeridanesList<RVeridane> devices;
    TLinkStatus status(devices);
    EXPECT_EQ(TLinkStatus::ReconnectIntervalMs, 15000);
    status.ConnectFailed();
    EXPECT_TRUE(status.ReconnectPending());
    EXPECT_EQ(status.PanelState(), LinkPanelState::Offline);
    // An open link has to stop the timer, or a connect would be requested while one exists.
    status.ShowServiceOnline();
    EXPECT_FALSE(status.ReconnectPending());
}

// Right after the service was started it does not listen yet: a connect 15 s later left every
// device offline that long. While the wait lasts a failed connect is tried again at once.
TEST(LinkStatus, WhileWaitingForTheServicePortAFailedConnectIsTriedAgainSoon)
{
    TVeridanesList<RVeridane> devices;
    TLinkStatus status(devices);
    QSignalSpy reconnects(&status, &TLinkStatus::ReconnectRequested);
    QSignalSpy silent(&status, &TLinkStatus::ServicePortSilent);
    // This starts the 15 s timer, which the wait for the port has to replace.
    status.ConnectFailed(); // the first connect came before the start
    status.SetServicePortWait(60000);
    status.WaitForServicePort();
    EXPECT_TRUE(status.WaitingForServicePort());
    // A request within 5 s cannot come from the 15 s timer, so it proves the faster rhythm.
    ASSERT_TRUE(reconnects.wait(5000));
    status.ConnectFailed();
    ASSERT_TRUE(reconnects.wait(5000));
    EXPECT_FALSE(status.ReconnectPending()); // not the 15 s timer
    status.ShowServiceOnline();
    EXPECT_FALSE(status.WaitingForServicePort());
    EXPECT_TRUE(silent.isEmpty());
}

TEST(LinkStatus, APortThatStaysSilentThroughTheWaitIsReportedOnce)
{
    TVeridanesList<RVeridane> devices;
    TLinkStatus status(devices);
    QSignalSpy silent(&status, &TLinkStatus::ServicePortSilent);
    status.SetServicePortWait(200);
    status.WaitForServicePort();
    // Lets the 200 ms limit pass, so the failure that follows comes too late to be tried again
    // quickly.
    QTest::qWait(300);
    status.ConnectFailed();
    EXPECT_EQ(silent.size(), 1);
    EXPECT_TRUE(status.ReconnectPending()); // back to the 15 s rhythm
    EXPECT_FALSE(status.WaitingForServicePort());
    // The wait is already over, so a further failure must not report the silent port again.
    status.ConnectFailed();
    EXPECT_EQ(silent.size(), 1);
}
