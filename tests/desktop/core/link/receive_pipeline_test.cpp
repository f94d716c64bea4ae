/*
 * Runs client, pipeline and dispatcher against a peer on a local socket and checks what the sent
 * frames do to a list of three devices. Text from the peer passes through the client into the
 * pipeline's queue, leaves it in batches on the main thread and is applied to the devices by the
 * dispatcher. The tests wait with qWaitFor because it serves the events that this path and the
 * reconnect timer need. Besides normal delivery they cover link loss, reconnecting, a flooded
 * queue and a refused connect.
 */
#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/core/link/receive_pipeline.h"
#include "desktop/core/link/tcp_msg_client.h"
#include "framed_peer.h"

#include <QTest>
#include <QThread>
#include <QtEndian>
#include <array>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace desktop;

namespace {

// Milliseconds. A wait ends as soon as its condition holds, so only a failing test spends all of
// this time.
constexpr int Generous = 10000;

// ID equals the list position, so the first number of a message and the argument of GetVeridane
// name the same device. VeridaneID runs from 10 to 12 and cannot be mistaken for either.
TVeridanesList<RVeridane> threeDevices()
{
    TVeridanesList<RVeridane> devices;
    for (int position = 0; position < 3; ++position) {
        RVeridane device;
        device.ID = position;
        device.VeridaneID = 10 + position;
        device.State = QStringLiteral("Offline");
        devices.Add(device);
    }
    return devices;
}

// The main window's wiring: client, pipeline and dispatcher over one device list.
class ReceivePipelineTest : public ::testing::Test
{
protected:
    // All connections are made before Start, so no batch can pass unseen. The dispatcher is
    // connected before the recording lambda and Qt calls slots in the order of connection, so once
    // a message is in batches the device list already shows its effect.
    ReceivePipelineTest()
    {
        client.SetHost(QStringLiteral("127.0.0.1"));
        client.SetPort(peer.port());
        dispatcher.SetDebugSink([](const QString &) {});
        QObject::connect(&pipeline, &TReceivePipeline::ServiceMessages, &dispatcher,
                         &TMessageDispatcher::ProcessServiceMessages);
        QObject::connect(&pipeline, &TReceivePipeline::ServiceMessages, &pipeline,
                         [this](const QStringList &batch) {
                             // Batches must arrive on the main thread. The tests rely on this when
                             // they read batches and devices without a lock.
                             EXPECT_EQ(QThread::currentThread(), qApp->thread());
                             batches << batch;
                         });
        QObject::connect(&pipeline.LinkStatus(), &TLinkStatus::DevicesChanged, &pipeline,
                         [this] { ++devicesChanged; });
        pipeline.Start();
    }

    ~ReceivePipelineTest() override
    {
        // Shutdown order: the client first, then the pipeline, then the device list.
        client.SetActive(false);
        pipeline.Stop();
    }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void connectLink()
    {
        pipeline.Connect();
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pipeline.LinkStatus().PanelState() == LinkPanelState::Online; },
            Generous));
    }

    // The reconnect timer runs on this thread, so the wait for the client serves events.
    bool acceptServingEvents()
    {
        // The zero time-out makes each accept a mere poll, and qWaitFor serves events between the
        // polls. A blocking accept would hold up the very timer that has to open the connection.
        return QTest::qWaitFor([&] { return peer.accept(std::chrono::milliseconds(0)); }, Generous);
    }

    // Counts over all batches since the test began, not since the last call, so a later wait has
    // to include the messages already seen.
    bool waitForMessages(qsizetype count)
    {
        return QTest::qWaitFor(
            [&] {
                qsizetype total = 0;
                for (const QStringList &batch : batches) {
                    total += batch.size();
                }
                return total >= count;
            },
            Generous);
    }

    // The order of the members matters: pipeline and dispatcher are built from client and devices,
    // so they are declared after them and destroyed before them.
    FramedPeer peer;
    TVeridanesList<RVeridane> devices = threeDevices();
    TTCPMsgClient client;
    TReceivePipeline pipeline{client, devices};
    TMessageDispatcher dispatcher{devices};
    QList<QStringList> batches;
    int devicesChanged = 0;
};

TEST_F(ReceivePipelineTest, MessagesSplitOverFramesReachTheDeviceList)
{
    connectLink();
    peer.sendFrame(QStringLiteral("1,Update,State,Online;2,Upd"));
    // Completes the "2,Upd" left over from the first frame, so the two frames hold two messages in
    // all.
    peer.sendFrame(QStringLiteral("ate,Memory,5;"));
    ASSERT_TRUE(waitForMessages(2));
    EXPECT_EQ(devices.GetVeridane(1).State, Variant("Online"));
    EXPECT_EQ(devices.GetVeridane(2).Memory, Variant(5));
}

TEST_F(ReceivePipelineTest, ABurstIsHandedOverInBatchesOfThirtyInOrder)
{
    connectLink();
    QStringList sent;
    QString frame;
    for (int i = 0; i < 75; ++i) {
        // The device is i % 3 and the value is i. The last message has i = 74 and 74 % 3 = 2, so
        // device 2 must end with Memory 74.
        const QString message = QStringLiteral("%1,Update,Memory,%2").arg(i % 3).arg(i);
        sent << message;
        frame += message + u';';
        // A message with its semicolon has at most 19 characters, so a frame stays below 920 and
        // under the 999 bytes a frame may hold. The first 48 messages make 902 characters and go
        // out here, the other 27 after the loop.
        if (frame.size() > 900) {
            peer.sendFrame(frame);
            frame.clear();
        }
    }
    peer.sendFrame(frame);
    ASSERT_TRUE(waitForMessages(75));
    QStringList received;
    for (const QStringList &batch : batches) {
        // Only the upper bound is checked per batch, since a batch may be shorter while frames are
        // still arriving. Order and completeness are checked on the joined list.
        EXPECT_LE(batch.size(), TReceiveQueue::BatchSize);
        received << batch;
    }
    EXPECT_EQ(received, sent);
    EXPECT_EQ(devices.GetVeridane(2).Memory, Variant(74));
}

TEST_F(ReceivePipelineTest, LinkLossMarksEveryDeviceOfflineAfterWhatTheLinkDelivered)
{
    connectLink();
    // The last words of the link: device 0 comes online with a value, then the link ends.
    peer.sendFrame(QStringLiteral("0,Update,State,Online;0,Update,Value,1,7.5;"
                                  "0,Update,InputStatus,1,+;0,Update,Alarm,1,1;"));
    peer.closeConnection();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pipeline.LinkStatus().PanelState() == LinkPanelState::Offline; }, Generous));
    // Status "+" and Alarm 1 can only come from the last frame, so they prove that it was applied.
    // State and Value show that the offline marking came after it; the other way round, the device
    // would stand at Online with 7.5.
    const RVeridane device = devices.GetVeridane(0);
    EXPECT_EQ(device.State, Variant("Offline"));
    EXPECT_TRUE(device.Inputs[0].Value.isEmpty());
    EXPECT_TRUE(device.TimeStamp.isEmpty());
    EXPECT_EQ(device.Inputs[0].Status, Variant("+")); // kept
    EXPECT_EQ(device.Inputs[0].Alarm, Variant(1));    // kept
    // One signal covers the whole list, although three devices were marked.
    EXPECT_EQ(devicesChanged, 1);
    EXPECT_TRUE(pipeline.LinkStatus().ReconnectPending());
}

TEST_F(ReceivePipelineTest, ReconnectsAfterTheIntervalAndTheFragmentOfTheOldLinkIsForgotten)
{
    pipeline.LinkStatus().SetReconnectInterval(200);
    connectLink();
    peer.sendFrame(QStringLiteral("0,Update,Memory,1;1,Update,Mem"));
    // Once the first message is through, "1,Update,Mem" from the same frame is left as the
    // fragment of the old link.
    ASSERT_TRUE(waitForMessages(1));
    peer.closeConnection();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pipeline.LinkStatus().PanelState() == LinkPanelState::Offline; }, Generous));

    ASSERT_TRUE(acceptServingEvents());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pipeline.LinkStatus().PanelState() == LinkPanelState::Online; }, Generous));
    peer.sendFrame(QStringLiteral("ory,9;2,Update,Memory,3;"));
    // Three in all: the one from the old link, then "ory,9", which stands as a message of its own
    // because no fragment precedes it, then the one for device 2.
    ASSERT_TRUE(waitForMessages(3));
    EXPECT_EQ(batches.last().last(), "2,Update,Memory,3");
    EXPECT_EQ(devices.GetVeridane(1).Memory, Variant()); // never "1,Update,Memory,9"
    EXPECT_EQ(devices.GetVeridane(2).Memory, Variant(3));
}

TEST_F(ReceivePipelineTest, AFloodTheWindowCannotFollowDropsTheLinkAndAFreshOneFollows)
{
    connectLink();
    // The main thread is busy here (the test does not serve events), so nothing is applied
    // while the peer floods the link with valid messages.
    QByteArray chunk;
    // Gathers many complete frames into one block of at least 256 KiB, so that a single send
    // floods the link. With four-digit values a frame has 15 * (22 + 26) = 720 bytes and is not
    // refused for its length.
    for (int n = 0; chunk.size() < 256 * 1024; ++n) {
        QByteArray frame;
        for (int i = 0; i < 15; ++i) {
            frame += QStringLiteral("1,Update,State,Online;1,Update,Value,1,%1.000;")
                         .arg(n * 15 + i)
                         .toUtf8();
        }
        std::array<char, 4> header;
        qToBigEndian<qint32>(qint32(frame.size()), header.data());
        chunk += QByteArray(header.data(), header.size()) + frame;
    }
    // Well past what the bound lets the queue hold (frames are smaller than their messages).
    const qsizetype limit = 2 * TReceiveQueue::MaxWaitingBytes;
    qsizetype sent = 0;
    bool dropped = false;
    while (!dropped && sent < limit) {
        try {
            peer.sendRaw(chunk);
            sent += chunk.size();
        } catch (const std::runtime_error &) {
            dropped = true;
        }
        // The bound has to hold at every step of the flood, not just at its end.
        EXPECT_LE(pipeline.Queue().WaitingBytes(), TReceiveQueue::MaxWaitingBytes);
    }
    // The sends may all succeed before the close is noticed. In that case the peer waits for it
    // here.
    ASSERT_TRUE(dropped || peer.waitForClose()) << sent << " bytes sent, the link stays open";

    // The link is opened again at once; what the old one queued is gone, the devices show
    // offline until the service's snapshot arrives.
    ASSERT_TRUE(acceptServingEvents());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pipeline.LinkStatus().PanelState() == LinkPanelState::Online; }, Generous));
    EXPECT_EQ(pipeline.Queue().WaitingCount(), 0);
    EXPECT_EQ(devices.GetVeridane(1).State, Variant("Offline"));
    EXPECT_TRUE(devices.GetVeridane(1).Inputs[0].Value.isEmpty());
    peer.sendFrame(QStringLiteral("1,Update,State,Online;1,Update,Value,1,7.5;"));
    // Value comes second in the frame, so once it is there the State before it has been applied
    // too.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return devices.GetVeridane(1).Inputs[0].Value == Variant(7.5); }, Generous));
    EXPECT_EQ(devices.GetVeridane(1).State, Variant("Online"));
}

TEST_F(ReceivePipelineTest, FailedConnectIsRetriedUntilTheServiceListens)
{
    pipeline.LinkStatus().SetReconnectInterval(200);
    // This peer only lends a port number: after stopListening nobody answers there, so the connect
    // fails.
    FramedPeer closed;
    const quint16 port = closed.port();
    closed.stopListening();
    client.SetPort(port);
    pipeline.Connect();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pipeline.LinkStatus().ReconnectPending(); }, Generous));
    EXPECT_EQ(pipeline.LinkStatus().PanelState(), LinkPanelState::Offline);
    // Now a service answers on the port the client asks for.
    client.SetPort(peer.port());
    // Connect is not called again, so the link can come up only through the retry, which must use
    // the port set last.
    ASSERT_TRUE(acceptServingEvents());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pipeline.LinkStatus().PanelState() == LinkPanelState::Online; }, Generous));
}

} // namespace
