/*
 * Drives the message client against a peer on a local socket and checks both the bytes on the wire
 * and the signals raised. A test usually opens the link through the fixture, lets the peer send,
 * stall or close, and then waits for the recorded events while serving the event loop. Covered are
 * the time-outs, framing, keep-alives, length limits, opening and closing, and the plain text mode
 * that works without frames.
 */
#include "desktop/core/link/tcp_msg_client.h"
#include "framed_peer.h"

#include <QTest>
#include <gtest/gtest.h>

using desktop::TTCPMsgClient;
using desktop::TTCPMsgClientProtocol;

namespace {

// The limit in milliseconds for waits that normally end much sooner.
constexpr int Generous = 10000;

// Collects the client's events on the test's thread (they arrive queued from the reader).
class Events : public QObject
{
public:
    // With this object as the receiver, the handlers run on the test's thread and only while a
    // wait serves events. The lists and counters therefore need no lock, but they change only
    // during such a wait.
    explicit Events(TTCPMsgClient &client)
    {
        connect(&client, &TTCPMsgClient::MsgData, this, [this](const QString &m) { data << m; });
        connect(&client, &TTCPMsgClient::MsgConnect, this, [this] { ++connects; });
        connect(&client, &TTCPMsgClient::MsgDisconnect, this, [this] { ++disconnects; });
        connect(&client, &TTCPMsgClient::MsgError, this, [this](const QString &e) { errors << e; });
        connect(&client, &TTCPMsgClient::ConnectError, this,
                [this](const QString &e) { connectErrors << e; });
    }

    QStringList data;
    int connects = 0;
    int disconnects = 0;
    QStringList errors;
    QStringList connectErrors;
};

class MessageClientTest : public ::testing::Test
{
protected:
    // The main window's settings, with a connection time-out that keeps the silence rule
    // short unless a test sets its own.
    void open(int connectionTimeout = 60000)
    {
        client.SetHost(QStringLiteral("127.0.0.1"));
        client.SetPort(peer.port());
        client.SetConnectionTimeout(connectionTimeout);
        client.SetActive(true);
        ASSERT_TRUE(peer.accept());
        // Waits for exactly one connect, so this helper suits only the first link of a test.
        // Reopening has to wait for a count of 2.
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.connects == 1; }, Generous));
        ASSERT_TRUE(client.Active());
    }

    bool waitForData(qsizetype count)
    {
        return QTest::qWaitFor([&] { return events.data.size() >= count; }, Generous);
    }

    FramedPeer peer;
    TTCPMsgClient client;
    // Declared after client, so it is destroyed first and its connections are gone before the
    // client ends.
    Events events{client};
};

TEST(MessageClientTimeouts, ReadTimeoutFollowsTheConnectionTimeout)
{
    // The read time-out is 38 per cent of the connection time-out, in whole milliseconds: 12345 *
    // 0.38 = 4691.1 gives 4691.
    EXPECT_EQ(desktop::ReadTimeoutFor(60000), 22800);
    EXPECT_EQ(desktop::ReadTimeoutFor(20000), 7600);
    EXPECT_EQ(desktop::ReadTimeoutFor(12345), 4691);
}

TEST(MessageClientSettings, MsgTimeoutBelow5000IsIgnoredAndRecomputesFromConnectionTimeout)
{
    TTCPMsgClient client;
    // Setting the connection time-out does not change the read time-out by itself. The next
    // accepted SetMsgTimeout does that, and it works from the 60000 given here, not from its own
    // argument.
    client.SetConnectionTimeout(60000);
    client.SetMsgTimeout(4999);
    EXPECT_EQ(client.MsgTimeout(), 0);
    EXPECT_EQ(client.ReadTimeout(), 7600); // still that of the constructor's 20000
    client.SetMsgTimeout(5000);
    EXPECT_EQ(client.MsgTimeout(), 5000);
    EXPECT_EQ(client.ReadTimeout(), 22800);
}

TEST(MessageClientSettings, PortOutsideItsRangeIsRefused)
{
    TTCPMsgClient client;
    EXPECT_THROW(client.SetPort(65536), std::out_of_range);
    EXPECT_THROW(client.SetPort(-1), std::out_of_range);
    client.SetPort(21000);
    EXPECT_EQ(client.Port(), 21000);
}

TEST_F(MessageClientTest, DeliversEachFrameAsOneText)
{
    open();
    peer.sendFrame(QStringLiteral("1,Update,State,Online;"));
    // Two frames in one send must give two texts. The client does not cut at the semicolon in
    // "a;b", and "ä" needs length 2 because it takes two bytes in UTF-8.
    peer.sendRaw(QByteArray::fromHex("00000003") + "a;b" + QByteArray::fromHex("00000002") + "ä");
    ASSERT_TRUE(waitForData(3));
    EXPECT_EQ(events.data, QStringList({"1,Update,State,Online;", "a;b", QString::fromUtf8("ä")}));
}

TEST_F(MessageClientTest, FrameSplitOverSeveralReadsIsDeliveredWhole)
{
    open();
    const QByteArray frame = QByteArray::fromHex("0000000b") + "0,Update,X;";
    // The 15 bytes go out as 2, 5 and 8, so one cut falls inside the header and the other after
    // three payload bytes. The pause gives each piece the chance to arrive as a read of its own.
    for (const QByteArray &piece : {frame.left(2), frame.mid(2, 5), frame.mid(7)}) {
        peer.sendRaw(piece);
        QTest::qWait(30);
    }
    ASSERT_TRUE(waitForData(1));
    EXPECT_EQ(events.data, QStringList({"0,Update,X;"}));
}

TEST_F(MessageClientTest, AnswersEveryKeepAliveWithExactlyOne)
{
    open();
    peer.sendKeepAlive();
    // An empty frame is a keep-alive. An optional without a value would not compare equal to the
    // empty array, so a missing answer fails here.
    EXPECT_EQ(peer.readFrame(), QByteArray());
    peer.sendLength(-5); // a negative length counts as a keep-alive
    EXPECT_EQ(peer.readFrame(), QByteArray());
    // The next frame the service sees is the message, not another keep-alive.
    ASSERT_TRUE(client.SendMessage(QStringLiteral("-1,CheckProperty,;")));
    EXPECT_EQ(peer.readFrame(), QByteArray("-1,CheckProperty,;"));
    EXPECT_TRUE(events.data.isEmpty());
}

TEST_F(MessageClientTest, SixSilentPeriodsCloseTheLinkAfterSixKeepAlives)
{
    open(1000); // read time-out 380 ms
    int keepAlives = 0;
    // The peer reads but never answers, so every period counts as silent. The loop ends when
    // readFrame has no further frame to give.
    while (const std::optional<QByteArray> frame = peer.readFrame()) {
        EXPECT_TRUE(frame->isEmpty());
        ++keepAlives;
    }
    EXPECT_EQ(keepAlives, 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.disconnects == 1; }, Generous));
    EXPECT_FALSE(client.Active());
    // Closing after silence is reported as a disconnect, not as an error.
    EXPECT_TRUE(events.errors.isEmpty());
}

TEST_F(MessageClientTest, AnsweredKeepAlivesKeepAnIdleLinkOpen)
{
    open(1000);
    // Ten periods, each keep-alive of the client answered as the service does.
    for (int period = 0; period < 10; ++period) {
        // First the keep-alive the client sends by itself after a silent period, then the peer's,
        // which the client has to answer. Ten rounds are more than the six silent periods that
        // would close the link, so what arrives must start the count anew.
        ASSERT_EQ(peer.readFrame(), QByteArray());
        peer.sendKeepAlive();
        ASSERT_EQ(peer.readFrame(), QByteArray()); // the answer to ours
    }
    EXPECT_TRUE(client.Active());
    EXPECT_EQ(events.disconnects, 0);
}

TEST_F(MessageClientTest, FrameOf999BytesIsDelivered)
{
    open();
    const QByteArray text(999, 'x');
    peer.sendFrame(text);
    ASSERT_TRUE(waitForData(1));
    EXPECT_EQ(events.data.first().toUtf8(), text);
}

TEST_F(MessageClientTest, RefusedFrameDeliversAnEmptyTextAndItsBytesAreSkipped)
{
    open();
    peer.sendFrame(QByteArray(1000, ';'));
    peer.sendFrame(QStringLiteral("0,Update,Memory,5;"));
    ASSERT_TRUE(waitForData(2));
    // The refused frame still raises MsgData, with an empty text, which is why two texts are
    // awaited. The second one is intact only if all 1000 bytes were skipped.
    EXPECT_EQ(events.data, QStringList({"", "0,Update,Memory,5;"}));
    EXPECT_TRUE(client.Active());
}

TEST_F(MessageClientTest, LengthTooLongToSkipClosesTheLink)
{
    open();
    peer.sendLength(1 << 20);
    peer.sendRaw(QByteArray(100, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.disconnects == 1; }, Generous));
    // A length of 1048576 is not skipped like that of a refused frame: the client gives one empty
    // text and one error, then closes the link.
    EXPECT_EQ(events.data, QStringList({""}));
    EXPECT_EQ(events.errors.size(), 1);
    EXPECT_TRUE(peer.waitForClose());
}

TEST_F(MessageClientTest, PayloadCutOffByTheServiceDeliversNothing)
{
    open();
    // Announces 20 bytes, of which only 12 follow. An unfinished payload must not be delivered,
    // not even as an empty text.
    peer.sendLength(20);
    peer.sendRaw("0,Update,Mem");
    peer.closeConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.disconnects == 1; }, Generous));
    EXPECT_TRUE(events.data.isEmpty());
}

TEST_F(MessageClientTest, PayloadThatStopsArrivingIsALinkFailure)
{
    open(1000);
    peer.sendLength(20);
    peer.sendRaw("0,Update,Mem");
    // The peer keeps its side open here, so the client has to end the link by itself.
    EXPECT_TRUE(peer.waitForClose());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.disconnects == 1; }, Generous));
    EXPECT_TRUE(events.data.isEmpty());
}

TEST_F(MessageClientTest, InvalidUtf8GivesAnEmptyText)
{
    open();
    // The byte 0xff never occurs in valid UTF-8. The frame still counts as received, but its text
    // is empty.
    peer.sendFrame(QByteArray("\xff\xfe;"));
    ASSERT_TRUE(waitForData(1));
    EXPECT_EQ(events.data, QStringList({""}));
}

TEST_F(MessageClientTest, SendsFramesAndRefusesWhatTheServiceWouldNotTake)
{
    open();
    EXPECT_FALSE(client.SendMessage(QString()));
    EXPECT_FALSE(client.SendMessage(QString(1000, u'x')));
    // The limit counts encoded bytes, not characters, so 500 characters can already be too many.
    EXPECT_FALSE(client.SendMessage(QString(500, u'ä'))); // 1000 bytes of UTF-8
    EXPECT_TRUE(client.SendMessage(QString(999, u'x')));
    EXPECT_TRUE(client.SendMessage(QStringLiteral("ä;")));
    // The first frame to arrive is the accepted one with 999 bytes, so the refused texts put
    // nothing on the wire.
    EXPECT_EQ(peer.readFrame(), QByteArray(999, 'x'));
    EXPECT_EQ(peer.readFrame(), QString::fromUtf8("ä;").toUtf8());
}

TEST_F(MessageClientTest, NothingIsSentWithoutALink)
{
    EXPECT_FALSE(client.SendMessage(QStringLiteral("-1,CheckProperty,;")));
    open();
    peer.closeConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.disconnects == 1; }, Generous));
    EXPECT_FALSE(client.SendMessage(QStringLiteral("-1,CheckProperty,;")));
}

TEST_F(MessageClientTest, ServiceClosingTheLinkIsReportedOnce)
{
    open();
    peer.closeConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.disconnects == 1; }, Generous));
    // Serves events a little longer, so that a second report would have time to arrive and be
    // counted.
    QTest::qWait(100);
    EXPECT_EQ(events.disconnects, 1);
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_FALSE(client.Active());
}

TEST_F(MessageClientTest, ClosingOnRequestIsReportedOnceAndReopeningWorks)
{
    open();
    client.SetActive(false);
    // Active is false as soon as SetActive returns, while the disconnect event arrives only when
    // events are served.
    EXPECT_FALSE(client.Active());
    EXPECT_TRUE(peer.waitForClose());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.disconnects == 1; }, Generous));

    client.SetActive(true);
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.connects == 2; }, Generous));
    peer.sendFrame(QStringLiteral("again;"));
    ASSERT_TRUE(waitForData(1));
    EXPECT_EQ(events.data, QStringList({"again;"}));
}

TEST_F(MessageClientTest, SettingActiveTwiceOpensOneLink)
{
    open();
    client.SetActive(true);
    QTest::qWait(100);
    // A second connection would be waiting at the peer's port, so this accept has to run into its
    // time-out.
    EXPECT_FALSE(peer.accept(std::chrono::milliseconds(200)));
    EXPECT_EQ(events.connects, 1);
}

TEST_F(MessageClientTest, ClientGoingAwayRaisesNoEvent)
{
    // The test destroys the client in the middle of its run, so it needs one of its own instead of
    // the fixture's.
    auto transient = std::make_unique<TTCPMsgClient>();
    Events transientEvents(*transient);
    transient->SetHost(QStringLiteral("127.0.0.1"));
    transient->SetPort(peer.port());
    transient->SetActive(true);
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return transientEvents.connects == 1; }, Generous));
    transient.reset();
    EXPECT_TRUE(peer.waitForClose());
    // Gives any event still queued the time to be delivered before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(transientEvents.disconnects, 0);
}

TEST_F(MessageClientTest, RefusedConnectIsAConnectError)
{
    const quint16 port = peer.port();
    // The port is known to have no listener now, so the connect is refused. Such a failure raises
    // ConnectError alone, with neither a connect nor a disconnect.
    peer.stopListening();
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    client.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.connectErrors.size() == 1; }, Generous));
    EXPECT_EQ(events.connects, 0);
    EXPECT_EQ(events.disconnects, 0);
    EXPECT_FALSE(client.Active());
}

TEST_F(MessageClientTest, UnknownHostIsAConnectError)
{
    // The top-level name "invalid" is reserved and never resolves, so the attempt fails before the
    // port matters.
    client.SetHost(QStringLiteral("no-such-host.invalid"));
    client.SetPort(peer.port());
    client.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.connectErrors.size() == 1; }, Generous));
    EXPECT_FALSE(client.Active());
}

TEST_F(MessageClientTest, ChangingTheProtocolClosesTheLink)
{
    open();
    client.SetProtocol(TTCPMsgClientProtocol::clSimpleText);
    EXPECT_TRUE(peer.waitForClose());
    EXPECT_FALSE(client.Active());
}

TEST_F(MessageClientTest, TextLinesEndAtNulOrCrLf)
{
    // Has to come before open, since changing the protocol closes an open link.
    client.SetProtocol(TTCPMsgClientProtocol::clSimpleText);
    open(1000);
    peer.sendRaw("abc\r\nde\nf");
    QTest::qWait(50);
    // The size is given because the text contains a NUL, at which a plain literal would end. The
    // NUL ends "de\nfg", whose lone line feed is kept, and the final CR meets its LF only in the
    // next send.
    peer.sendRaw(QByteArray("g\0h\r", 4));
    QTest::qWait(50);
    peer.sendRaw("\n");
    ASSERT_TRUE(waitForData(3));
    EXPECT_EQ(events.data, QStringList({"abc", "de\nfg", "h"}));
    // No keep-alives in this mode, and silence does not end the link.
    EXPECT_FALSE(peer.readFrame(std::chrono::milliseconds(3000)).has_value());
    // The 3000 ms are longer than the six periods of 380 ms, 2280 ms together, after which a
    // silent framed link is closed.
    EXPECT_TRUE(client.Active());
}

} // namespace
