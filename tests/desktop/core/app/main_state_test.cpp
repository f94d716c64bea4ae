/*
 * Checks the central state of the desktop program: the device list, the three data sources that
 * show it, the trace, and the requests to the service. The fixture has no link, so its tests judge
 * messages by their trace lines. The last test lets the state connect to a local peer and reads
 * the frame that arrives. Requests made before ConnectLink have to wait for the link.
 */
#include "desktop/core/app/main_state.h"
#include "tests/desktop/core/link/framed_peer.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainStateTest : public ::testing::Test
{
protected:
    MainStateTest()
        : state(QStringLiteral("/nonexistent"), VeridaneSettings{})
    {
        // Turned on before any test body runs, since messages can be found in the trace only while
        // it is recording.
        state.trace().setStoreMsgToMemo(true);
    }

    bool traced(const QString &fragment)
    {
        for (const QString &line : state.trace().meMsg()) {
            if (line.contains(fragment))
                return true;
        }
        return false;
    }

    desktop::TMainState state;
};

TEST_F(MainStateTest, NothingIsSentWithoutALink)
{
    // The line is traced although nothing went out, so only the return value tells whether the
    // message was sent.
    EXPECT_FALSE(state.SendMessage(QStringLiteral("0,ClearMemory;")));
    EXPECT_TRUE(traced(QStringLiteral("Send to Service, 0,ClearMemory;")));
}

TEST_F(MainStateTest, TheThreeDataSourcesShowTheListAfterItChanged)
{
    desktop::RVeridane device;
    device.ID = 0;
    device.VeridaneID = 7;
    device.VeridaneName = QStringLiteral("Riff");
    state.VeridaneList().Add(device);
    // Adding a device marks the list as modified. The refresh passes it on to all three sources
    // and clears the mark.
    state.RefreshDataSourcesIfModified();
    EXPECT_FALSE(state.VeridaneList().Modified());
    for (desktop::TVeridanesDataSource *source :
         {&state.VeridanesDataSource(), &state.VeridanesDataSource2(),
          &state.VeridanesDataSource3()})
        EXPECT_EQ(source->rowCount(), 1);
    EXPECT_EQ(state.VeridanesDataSource().view(), desktop::GridView::Table);
    EXPECT_EQ(state.VeridanesDataSource2().view(), desktop::GridView::Cards);
    EXPECT_EQ(state.VeridanesDataSource3().view(), desktop::GridView::Overview);

    // Empties the data sources as well, without another refresh call, and tells the service to
    // clear its side.
    state.ClearDevices();
    EXPECT_EQ(state.VeridanesDataSource2().rowCount(), 0);
    EXPECT_TRUE(traced(QStringLiteral("Send to Service, -1,ClearProperty,;")));
}

TEST_F(MainStateTest, LoadingWithoutADatabaseFailsAndLeavesTheListEmpty)
{
    // No database was set, so loading fails at once. The service is still asked to check its
    // devices, because that request does not depend on the result.
    const desktop::LoadDevicesResult result = state.LoadDevices();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(state.VeridaneList().Count(), 0);
    EXPECT_TRUE(traced(QStringLiteral("Send to Service, -1,CheckProperty,;")));
}

TEST_F(MainStateTest, AnUnreachableDatabaseStillTellsTheService)
{
    fb::ConnectionParams params;
    params.server = QStringLiteral("127.0.0.1");
    params.port = 1; // nothing listens there
    params.database = QStringLiteral("/nonexistent/VeriDane.FDB");
    // Limits the wait to 2 seconds in case the attempt is left unanswered instead of being
    // refused.
    params.connectTimeoutSeconds = 2;
    state.setDatabase(params);
    const desktop::LoadDevicesResult result = state.LoadDevices();
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(traced(QStringLiteral("Send to Service, -1,CheckProperty,;")));
}

// The start-up asks the service to check its devices before the link is open: the request goes
// out when the link opens instead of being dropped.
TEST(MainStateLinkTest, TheStartUpRequestGoesOutWhenTheLinkOpens)
{
    FramedPeer peer;
    VeridaneSettings settings;
    // The port is the peer's, so the peer has to exist before the settings are filled in and the
    // state is built.
    settings.messageLinkPort = peer.port();
    desktop::TMainState state(QStringLiteral("/nonexistent"), settings);
    state.trace().setStoreMsgToMemo(true);
    state.LoadDevices(); // no database: still "-1,CheckProperty,;"
    state.LoadDevices(); // asked twice before the link opened: sent once
    state.ConnectLink();
    ASSERT_TRUE(peer.accept());
    std::optional<QByteArray> frame;
    // qWaitFor runs the event loop between the attempts, which the state's link needs in order to
    // connect and send. Each read waits only 20 ms for the same reason. Empty frames are passed
    // over, and the test gives up after 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frame = peer.readFrame(std::chrono::milliseconds(20));
            return frame && !frame->isEmpty();
        },
        10000));
    EXPECT_EQ(*frame, "-1,CheckProperty,;");
    // Nothing more: the second request was the same.
    QTest::qWait(200);
    const std::optional<QByteArray> more = peer.readFrame(std::chrono::milliseconds(300));
    // An empty frame does not count as a request. The text after the check is evaluated only on
    // failure, when more does hold a frame.
    EXPECT_TRUE(!more || more->isEmpty()) << more->toStdString();
}

} // namespace
