/*
 * Runs the message server against real loopback sockets and watches its signals through spies. The
 * fixture starts a server on a free port, and connectClient() returns once the server has
 * announced the client. From there the tests either send frames in and look at the delivered
 * texts, or broadcast and count what the clients received. The signals need a running event loop,
 * so results are awaited with waitFor(). The later tests stall, flood or silence a client and stop
 * the server in the middle of it.
 */
#include "case_name.h"
#include "loopback_socket.h"
#include "msg_test_client.h"
#include "platform/posix/unique_fd.h"
#include "service/message_server/tcp_msg_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

namespace {

const QHostAddress secondLoopback(QStringLiteral("127.0.0.2"));

QString updateText(int i)
{
    // The number makes every text different, so that a lost, doubled or swapped one shows in a
    // comparison.
    return QStringLiteral("0,Update,Value,1,%1.125;").arg(i);
}

// A client that connects and never reads, with a small receive buffer, so that the server's
// writer for it soon blocks.
class StalledReader
{
public:
    explicit StalledReader(quint16 port)
        : socket_(testing_support::connectLoopback(port, {.receiveBuffer = 4096}))
    {}
    bool connected() const { return socket_.get() >= 0; }

private:
    // Keeps the connection open for the life of the object. Closed earlier, the client would count
    // as one that hung up, not as one that stalls.
    UniqueFd socket_;
};

class MsgServer : public testing::Test
{
protected:
    // Port 0 lets the system pick a free one, so tests can run side by side. ListeningPort() tells
    // which it was.
    void SetUp() override
    {
        server.setPort(0);
        ASSERT_TRUE(server.setActive(true));
    }

    // Connects and waits until the server has taken the client in.
    std::unique_ptr<MsgTestClient> connectClient(const QHostAddress &from = QHostAddress::LocalHost)
    {
        auto client = std::make_unique<MsgTestClient>();
        // Counted before connecting, so that the wait below is for this client's signal and not
        // for an earlier one's.
        const qsizetype before = connects.count();
        EXPECT_TRUE(client->connectTo(server.ListeningPort(), from));
        EXPECT_TRUE(waitFor([&] { return connects.count() > before; }));
        return client;
    }

    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
    {
        // Handles events while it waits, without which the spies would see no signal sent through
        // the event loop.
        return QTest::qWaitFor(condition, timeoutMs);
    }

    QStringList receivedTexts() const { return firstArguments(data); }
    // The first argument is the text for OnMsgData and the address for OnMsgConnect.
    static QStringList firstArguments(const QSignalSpy &spy)
    {
        QStringList values;
        for (const QList<QVariant> &call : spy)
            values.append(call.at(0).toString());
        return values;
    }
    // A long broadcast, so that a writer whose client takes nothing fills every buffer.
    void broadcastMegabytes(int megabytes)
    {
        // A block fills one frame exactly, and 1050 * 999 = 1048950 bytes is just over a megabyte.
        // A client therefore counts 1050 texts for each megabyte.
        const QString block(999, u'x');
        for (int i = 0; i < megabytes * 1050; ++i)
            server.BroadcastMessage(block);
    }

    // Declared ahead of the spies, whose initialisers take its address. Members are destroyed in
    // reverse order, so the spies go first.
    TTcpMsgServer server;
    QSignalSpy data{&server, &TTcpMsgServer::OnMsgData};
    QSignalSpy connects{&server, &TTcpMsgServer::OnMsgConnect};
    QSignalSpy disconnects{&server, &TTcpMsgServer::OnMsgDisconnect};
    QSignalSpy errors{&server, &TTcpMsgServer::OnMsgError};
    QSignalSpy refusals{&server, &TTcpMsgServer::OnMsgRefused};
    QSignalSpy debugLines{&server, &TTcpMsgServer::OnMsgDebug};
};

class DeliveredTexts : public MsgServer, public testing::WithParamInterface<QString>
{};

TEST_P(DeliveredTexts, ArriveWholeWithTheClientsAddress)
{
    auto client = connectClient();
    client->sendText(GetParam());
    ASSERT_TRUE(waitFor([&] { return data.count() == 1; }));
    EXPECT_EQ(data.at(0).at(0).toString(), GetParam());
    EXPECT_EQ(data.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(client->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Frames, DeliveredTexts,
                         testing::Values(QStringLiteral("-1,ClearMemo;"), QStringLiteral("x"),
                                         QString(999, u'x'),
                                         // The length counts bytes: 333 characters of 3 bytes.
                                         QString(333, u'€'),
                                         QString::fromUtf8("0,SaveMemo,Zähler µ \U0001D11E;")),
                         [](const auto &info) { return caseName(info.param); });

TEST_F(MsgServer, AnnouncedLengthOf1000IsLoggedAndClosesTheConnection)
{
    auto client = connectClient();
    // One byte more than a frame may hold, sent under a single length.
    client->sendText(QString(1000, u'x'));

    ASSERT_TRUE(client->waitForDisconnected());
    ASSERT_TRUE(waitFor([&] { return disconnects.count() == 1; }));
    ASSERT_EQ(debugLines.count(), 1);
    EXPECT_EQ(debugLines.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    // The line has three parts: the word, the announced length and the number of payload bytes
    // that had come with it.
    const QStringList line = debugLines.at(0).at(1).toString().split(u' ');
    ASSERT_EQ(line.size(), 3);
    EXPECT_EQ(line[0], QStringLiteral("Error:"));
    EXPECT_EQ(line[1], QStringLiteral("1000"));
    // The bytes of the frame that had arrived with its length.
    EXPECT_LE(line[2].toInt(), 1000);
    EXPECT_EQ(data.count(), 0);
}

TEST_F(MsgServer, NegativeLengthIsReportedAndClosesTheConnection)
{
    auto client = connectClient();
    // A negative length is told as an error, unlike one that is too long, which only gives a debug
    // line. Both end the connection.
    client->sendRaw(MsgTestClient::lengthBytes(-5) + "abcde");

    ASSERT_TRUE(client->waitForDisconnected());
    ASSERT_TRUE(waitFor([&] { return disconnects.count() == 1; }));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Invalid frame length -5"));
    EXPECT_EQ(data.count(), 0);
}

TEST_F(MsgServer, PayloadThatIsNotUtf8GivesAnEmptyText)
{
    auto client = connectClient();
    // 0xFF occurs nowhere in UTF-8. The frame itself is sound, so the connection goes on and the
    // next text arrives as usual.
    client->sendRaw(MsgTestClient::lengthBytes(3) + QByteArray("a\xFF;"));
    client->sendText(QStringLiteral("-1,ClearMemo;"));

    ASSERT_TRUE(waitFor([&] { return data.count() == 2; }));
    EXPECT_EQ(receivedTexts(), (QStringList{QString(), QStringLiteral("-1,ClearMemo;")}));
}

TEST_F(MsgServer, KeepAlivesOfTheClientAreNeverDelivered)
{
    auto client = connectClient();
    client->sendKeepAlive();
    client->sendKeepAlive();
    // Frames are handled in order, so once this text is there, both keep-alives before it have
    // been dealt with.
    client->sendText(QStringLiteral("-1,ClearMemo;"));

    ASSERT_TRUE(waitFor([&] { return data.count() == 1; }));
    EXPECT_EQ(receivedTexts(), QStringList{QStringLiteral("-1,ClearMemo;")});
}

struct SplitCase
{
    const char *name;
    int firstPart; // bytes of the frame in the first write
};

class SplitFrames : public MsgServer, public testing::WithParamInterface<SplitCase>
{};

TEST_P(SplitFrames, FrameOverTwoWritesIsDeliveredOnceComplete)
{
    auto client = connectClient();
    const QByteArray text = "-1,ClearMemo;";
    const QByteArray frame = MsgTestClient::lengthBytes(static_cast<qint32>(text.size())) + text;

    client->sendRaw(frame.first(GetParam().firstPart));
    // Gives the first part time to be read by itself, and shows that nothing is delivered from it.
    QTest::qWait(300);
    EXPECT_EQ(data.count(), 0);
    client->sendRaw(frame.sliced(GetParam().firstPart));

    ASSERT_TRUE(waitFor([&] { return data.count() == 1; }));
    EXPECT_EQ(receivedTexts(), QStringList{QString::fromUtf8(text)});
}

// A length has 4 bytes, so 2 cuts it in half, and 9 leaves the whole length and "-1,Cl".
INSTANTIATE_TEST_SUITE_P(Writes, SplitFrames,
                         testing::Values(SplitCase{"InsideTheLength", 2},
                                         SplitCase{"InsideTheCommandWord", 9}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MsgServer, UnfinishedFrameOfOneClientNeverJoinsAnothersText)
{
    auto first = connectClient();
    auto second = connectClient();

    // Ten bytes are announced and five sent. The pause lets them be read before the other client's
    // text comes, so a buffer shared between connections would mix the two.
    first->sendRaw(MsgTestClient::lengthBytes(10) + "abcde");
    QTest::qWait(200);
    second->sendText(QStringLiteral("-1,ClearMemo;"));
    ASSERT_TRUE(waitFor([&] { return data.count() == 1; }));
    first->sendRaw("fghij");

    ASSERT_TRUE(waitFor([&] { return data.count() == 2; }));
    // Texts come in the order in which they were completed, not in the order in which they were
    // begun.
    EXPECT_EQ(receivedTexts(),
              (QStringList{QStringLiteral("-1,ClearMemo;"), QStringLiteral("abcdefghij")}));
}

TEST_F(MsgServer, BurstLargerThanTheReceiveBufferIsDeliveredInOrder)
{
    auto client = connectClient();
    QByteArray burst;
    QStringList sent;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray text = updateText(i).toUtf8() + QByteArray(280, 'x');
        burst += MsgTestClient::lengthBytes(static_cast<qint32>(text.size())) + text;
        sent.append(QString::fromUtf8(text));
    }
    // Each frame has 307 to 309 bytes, together about 309000, so the burst passes through a buffer
    // of 64 KiB several times and frames straddle its end.
    ASSERT_GT(burst.size(), 4 * 64 * 1024);
    client->sendRaw(burst);

    ASSERT_TRUE(waitFor([&] { return data.count() == 1000; }));
    EXPECT_EQ(receivedTexts(), sent);
}

TEST_F(MsgServer, BytesBufferedAfterARefusedLengthNeverExceed64KiB)
{
    auto client = connectClient();
    client->sendRaw(MsgTestClient::lengthBytes(5000) + QByteArray(200 * 1024, 'x'));

    ASSERT_TRUE(waitFor([&] { return debugLines.count() == 1; }));
    const QStringList line = debugLines.at(0).at(1).toString().split(u' ');
    ASSERT_EQ(line.size(), 3);
    EXPECT_EQ(line[1], QStringLiteral("5000"));
    // The 4 bytes of the length came through the same 64 KiB buffer, so at most the rest of it can
    // be payload.
    EXPECT_LE(line[2].toInt(), 64 * 1024 - 4);
    EXPECT_TRUE(client->waitForDisconnected());
}

TEST_F(MsgServer, LongTextArrivesInFramesWhoseConcatenationIsTheText)
{
    auto client = connectClient();
    // 2500 bytes with 3- and 4-byte characters, so that plain 999-byte cuts would split some.
    QString text = QStringLiteral("-1,ShowMessage,");
    // Each round adds 2 + 3 + 4 + 1 = 10 bytes to the 15 of the command, which ends at 2495.
    // Without the last blank that is 2494, five times 'x' makes 2499 and the semicolon 2500.
    while (text.toUtf8().size() < 2490)
        text += QString::fromUtf8("ä€\U0001D11E ");
    text = text.first(text.size() - 1);
    while (text.toUtf8().size() < 2499)
        text += u'x';
    text += u';';
    ASSERT_EQ(text.toUtf8().size(), 2500);

    server.BroadcastMessage(text);

    ASSERT_TRUE(waitFor([&] { return client->joinedTexts().size() >= text.size(); }));
    const QList<QByteArray> payloads = client->payloads();
    // Two frames hold at most 1998 bytes. Three are enough even if each cut moves back by up to 3
    // bytes to spare a character.
    EXPECT_EQ(payloads.size(), 3);
    QByteArray joined;
    for (const QByteArray &payload : payloads) {
        EXPECT_LE(payload.size(), 999);
        EXPECT_EQ(QString::fromUtf8(payload).toUtf8(), payload) << "a character was cut";
        joined += payload;
    }
    EXPECT_EQ(QString::fromUtf8(joined), text);
}

TEST_F(MsgServer, SentLengthsCountBytes)
{
    auto client = connectClient();
    // 26 characters but 29 bytes. Were characters counted, the last three bytes would be taken for
    // the start of the next length and the second text would be lost.
    server.BroadcastMessage(QStringLiteral("-1,ShowMessage,Größe 5 µm;"));
    server.BroadcastMessage(QStringLiteral("-1,FinishCommunication,;"));

    ASSERT_TRUE(client->waitForTextCount(2));
    EXPECT_EQ(client->texts(), (QStringList{QStringLiteral("-1,ShowMessage,Größe 5 µm;"),
                                            QStringLiteral("-1,FinishCommunication,;")}));
}

TEST_F(MsgServer, EmptyMessageGoesOutAsKeepAlive)
{
    auto client = connectClient();
    // An empty text becomes a frame of length 0, which is what a keep-alive is, so the client
    // counts it and gets no text from it.
    server.BroadcastMessage(QString());
    server.BroadcastMessage(QStringLiteral("-1,FinishCommunication,;"));

    ASSERT_TRUE(client->waitForTextCount(1));
    EXPECT_EQ(client->keepAliveCount(), 1);
    EXPECT_EQ(client->texts(), QStringList{QStringLiteral("-1,FinishCommunication,;")});
}

TEST_F(MsgServer, BroadcastWithoutClientsIsNotKeptForLaterClients)
{
    server.BroadcastMessage(QStringLiteral("-1,ShowMessage,früh;"));
    auto client = connectClient();
    server.BroadcastMessage(QStringLiteral("-1,ShowMessage,spät;"));

    ASSERT_TRUE(client->waitForTextCount(1));
    // Leaves time for a text too many to arrive before the list is compared.
    QTest::qWait(100);
    EXPECT_EQ(client->texts(), QStringList{QStringLiteral("-1,ShowMessage,spät;")});
}

TEST_F(MsgServer, TwoClientsReceiveEveryBroadcastInTheSameOrder)
{
    auto first = connectClient();
    auto second = connectClient();
    QStringList sent;
    for (int i = 0; i < 2000; ++i) {
        // More than a few texts, so that the two writers run at the same time as the broadcasts
        // and any reordering has a chance to show.
        sent.append(updateText(i));
        server.BroadcastMessage(sent.last());
    }

    ASSERT_TRUE(first->waitForTextCount(2000));
    ASSERT_TRUE(second->waitForTextCount(2000));
    EXPECT_EQ(first->texts(), sent);
    EXPECT_EQ(second->texts(), sent);
}

TEST_F(MsgServer, SwitchingOffSendsWhatWasQueuedLast)
{
    auto client = connectClient();
    ASSERT_TRUE(waitFor([&] { return connects.count() == 1; }));
    // Two megabytes: the kernel's buffers take them all, but the writer is still at it when
    // the server is switched off.
    broadcastMegabytes(2);
    server.BroadcastMessage(QStringLiteral("-1,ShowMessageError,zuletzt;"));
    // Called straight after the last message, with no event loop in between. Switching off must
    // let the writer empty its queue before the connection closes.
    server.setActive(false);
    ASSERT_TRUE(client->waitForTextCount(2 * 1050 + 1)) << client->texts().size();
    EXPECT_EQ(client->texts().last(), QStringLiteral("-1,ShowMessageError,zuletzt;"));
    EXPECT_TRUE(client->waitForDisconnected());
}

TEST_F(MsgServer, SendMessageReachesEveryConnectionOfThatAddressOnly)
{
    auto first = connectClient();
    auto other = connectClient(secondLoopback);
    auto again = connectClient();
    QStringList addresses = server.ConnectionList();
    addresses.sort();
    // The list names connections, not hosts, so an address appears once for each of its
    // connections.
    EXPECT_EQ(addresses, (QStringList{"127.0.0.1", "127.0.0.1", "127.0.0.2"}));

    server.SendMessage(QStringLiteral("0,Update,State,Online;"), QStringLiteral("127.0.0.1"));
    // Sent after the addressed message as a marker: as texts keep their order, a client that has
    // this one and nothing before it was passed over.
    server.BroadcastMessage(QStringLiteral("-1,FinishCommunication,;"));

    const QStringList both{QStringLiteral("0,Update,State,Online;"),
                           QStringLiteral("-1,FinishCommunication,;")};
    ASSERT_TRUE(first->waitForTextCount(2));
    ASSERT_TRUE(again->waitForTextCount(2));
    ASSERT_TRUE(other->waitForTextCount(1));
    EXPECT_EQ(first->texts(), both);
    EXPECT_EQ(again->texts(), both);
    EXPECT_EQ(other->texts(), QStringList{QStringLiteral("-1,FinishCommunication,;")});
}

TEST_F(MsgServer, ClientThatHangsUpIsReportedAndLeavesTheList)
{
    auto client = connectClient();
    EXPECT_EQ(server.ConnectionList(), QStringList{QStringLiteral("127.0.0.1")});
    client->disconnectFromServer();

    ASSERT_TRUE(waitFor([&] { return disconnects.count() == 1; }));
    EXPECT_EQ(disconnects.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(server.ConnectionList().isEmpty());
    // A client that leaves is ordinary business and gives a disconnect signal, not an error.
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(MsgServer, AddressOutsideTheAllowedClientsIsRefused)
{
    // Returns the entries it could not read, here none. The new setting applies to a server that
    // is already listening.
    EXPECT_TRUE(server.setAllowedClients(QStringLiteral("10.0.0.0/8, 127.0.0.2")).isEmpty());

    MsgTestClient refused;
    // The system completes the connection before the server sees the address, so connecting
    // succeeds and the refusal shows only as a hang-up. connectClient() would wait here for a
    // connect signal that does not come.
    ASSERT_TRUE(refused.connectTo(server.ListeningPort()));
    ASSERT_TRUE(refused.waitForDisconnected());
    ASSERT_TRUE(waitFor([&] { return refusals.count() == 1; }));
    EXPECT_EQ(refusals.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));

    auto admitted = connectClient(secondLoopback);
    EXPECT_EQ(server.ConnectionList(), QStringList{QStringLiteral("127.0.0.2")});
    // The refused client was never announced as connected.
    EXPECT_EQ(firstArguments(connects), QStringList{QStringLiteral("127.0.0.2")});
    server.BroadcastMessage(QStringLiteral("-1,FinishCommunication,;"));
    EXPECT_TRUE(admitted->waitForTextCount(1));
}

TEST_F(MsgServer, SilentClientIsClosedAtTheSixthTimeOutWhileOneThatAnswersStays)
{
    server.setConnectionTimeout(6000); // reads time out after 1440 ms
    ASSERT_EQ(server.ReadTimeout(), 1440);
    auto answering = connectClient();
    answering->setAnswerKeepAlives(true);
    // Started before the client connects, so the measured time cannot come out shorter than the
    // client's real silence.
    QElapsedTimer silence;
    silence.start();
    auto silent = connectClient();

    ASSERT_TRUE(silent->waitForDisconnected(15000));
    const qint64 elapsed = silence.elapsed();
    // Six time-outs of 1440 ms are 8640 ms. The bounds leave 300 ms below that for timer
    // inaccuracy and 3 s above it for a busy machine.
    EXPECT_GE(elapsed, 6 * 1440 - 300);
    EXPECT_LE(elapsed, 6 * 1440 + 3000);
    // Each of the first five time-outs sends a keep-alive, and the sixth closes.
    EXPECT_GE(silent->keepAliveCount(), 5);

    // Longer than one more read time-out, so the answering client has to outlive the moment at
    // which the silent one was closed.
    QTest::qWait(1500);
    EXPECT_TRUE(answering->isConnected());
    EXPECT_GE(answering->keepAliveCount(), 6);
    EXPECT_EQ(server.ConnectionList(), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(disconnects.count(), 1);
}

TEST_F(MsgServer, PartialLengthFollowedBySilenceCloses)
{
    server.setConnectionTimeout(6000);
    auto client = connectClient();
    // Half of a length. A client in the middle of a frame gets no keep-alives to answer.
    client->sendRaw(QByteArray(2, '\0'));

    // One read time-out, not six.
    EXPECT_TRUE(client->waitForDisconnected(1440 + 1500));
    EXPECT_EQ(client->keepAliveCount(), 0);
}

// Whole frames written until the socket takes nothing for a while. The calling thread runs no
// event loop meanwhile, so the server handles none of them.
qint64 writeUntilHeldBack(int socket, const QByteArray &frame, qint64 atMost)
{
    pollfd writable{socket, POLLOUT, 0};
    qint64 written = 0;
    qint64 offset = 0; // into the frame
    while (written < atMost) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error return, where a
        // signal would end the test program.
        const ssize_t n =
            ::send(socket, frame.constData() + offset, size_t(frame.size() - offset), MSG_NOSIGNAL);
        if (n > 0) {
            written += n;
            // send() may take only part of a frame. If 500 of 988 bytes went out, the next call
            // offers the other 488, after which the offset is 0 again and a new frame begins.
            offset = (offset + n) % frame.size();
            continue;
        }
        // Reached when the socket took nothing. No room within 300 ms means that the receiving
        // side has stopped reading.
        if (::poll(&writable, 1, 300) != 1)
            break;
    }
    // Completes the frame in hand.
    ::fcntl(socket, F_SETFL, 0);
    if (offset > 0)
        written +=
            ::send(socket, frame.constData() + offset, size_t(frame.size() - offset), MSG_NOSIGNAL);
    return written;
}

TEST_F(MsgServer, ClientThatSendsFasterThanTextsAreHandledIsHeldBackByTcp)
{
    const QByteArray text = "-1,ChangeProperties," + QByteArray(963, 'x') + ';';
    const QByteArray frame = MsgTestClient::lengthBytes(qint32(text.size())) + text;
    // Unbounded reading would take all of it into memory.
    constexpr qint64 atMost = 256 * 1024 * 1024;
    // Non-blocking, because the helper has to notice a full socket, and a blocking send would just
    // wait there.
    const UniqueFd client =
        testing_support::connectLoopback(server.ListeningPort(), {.nonBlocking = true});
    ASSERT_TRUE(waitFor([&] { return connects.count() == 1; }));
    const qint64 written = writeUntilHeldBack(client.get(), frame, atMost);
    ASSERT_GT(written, 0);
    // The bound has to cover the socket buffers of both ends and whatever the server holds
    // unhandled, yet stay well below the 256 MiB offered.
    EXPECT_LT(written, 48 * 1024 * 1024) << "the reader did not wait for the receiver";

    const qint64 frames = written / frame.size();
    QElapsedTimer clock;
    clock.start();
    // Handling the events makes room again, so reading resumes. Every frame that was written has
    // to turn up: holding back must not lose any.
    while (data.count() < frames && clock.elapsed() < 60000)
        QCoreApplication::processEvents();
    ASSERT_EQ(data.count(), frames);
    for (const QList<QVariant> &call : data)
        ASSERT_EQ(call.at(0).toString().size(), text.size());
}

TEST_F(MsgServer, ClientThatLetsTooMuchPileUpIsClosedWhileOthersGoOn)
{
    server.setSendQueueLimit(256 * 1024);
    auto reading = connectClient();
    // Only counts what arrives, as tens of megabytes of texts would serve no check here.
    reading->setKeepTexts(false);
    StalledReader stalled(server.ListeningPort());
    ASSERT_TRUE(stalled.connected());
    ASSERT_TRUE(waitFor([&] { return connects.count() == 2; }));

    // In steps the reading client keeps up with, until the stalled one's queue overflows.
    const QString block(999, u'x');
    int sent = 0;
    // A step is 64 * 999 bytes, about a quarter of the queue limit, so the reading client's own
    // queue does not fill. The stalled one's starts to grow once the socket buffers are full. The
    // upper bound ends the loop if no error ever comes.
    while (errors.isEmpty() && sent < 64 * 1024) {
        for (int i = 0; i < 64; ++i)
            server.BroadcastMessage(block);
        sent += 64;
        ASSERT_TRUE(reading->waitForTextCount(sent));
    }
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(1).toString().startsWith(QStringLiteral("Send queue full")))
        << errors.at(0).at(1).toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return disconnects.count() == 1; }));
    server.BroadcastMessage(QStringLiteral("-1,FinishCommunication,;"));
    EXPECT_TRUE(reading->waitForTextCount(sent + 1));
    EXPECT_TRUE(reading->isConnected());
    // Both clients have the same address, so a single entry means that exactly one of them is
    // left.
    EXPECT_EQ(server.ConnectionList(), QStringList{QStringLiteral("127.0.0.1")});
}

TEST_F(MsgServer, WriterBlockedFiveSecondsReportsAndClosesWhileOthersGoOn)
{
    // With room for all of it, the queue cannot overflow, and only the send time-out can close the
    // stalled client.
    server.setSendQueueLimit(64 * 1024 * 1024); // the burst fits
    auto reading = connectClient();
    reading->setKeepTexts(false);
    StalledReader stalled(server.ListeningPort());
    ASSERT_TRUE(stalled.connected());
    ASSERT_TRUE(waitFor([&] { return connects.count() == 2; }));

    broadcastMegabytes(10);
    // Leaves some seconds beyond the five that the writer may stay blocked.
    ASSERT_TRUE(waitFor([&] { return errors.count() == 1; }, 9000));
    EXPECT_TRUE(errors.at(0).at(1).toString().startsWith(QStringLiteral("Send time-out")));
    ASSERT_TRUE(waitFor([&] { return disconnects.count() == 1; }));

    // The reading client gets the whole burst, although the other connection was stuck and then
    // closed during it.
    EXPECT_TRUE(reading->waitForTextCount(10 * 1050));
    server.BroadcastMessage(QStringLiteral("-1,FinishCommunication,;"));
    EXPECT_TRUE(reading->waitForTextCount(10 * 1050 + 1));
    EXPECT_TRUE(reading->isConnected());
}

TEST_F(MsgServer, StoppingWithABlockedWriterReturnsPromptlyAndCanStartAgain)
{
    server.setSendQueueLimit(64 * 1024 * 1024);
    auto first = connectClient();
    auto second = connectClient();
    first->setKeepTexts(false);
    second->setKeepTexts(false);
    StalledReader stalled(server.ListeningPort());
    ASSERT_TRUE(waitFor([&] { return connects.count() == 3; }));
    broadcastMegabytes(10);
    // Once the readers have it all, the stalled writer is surely blocked in send.
    ASSERT_TRUE(first->waitForTextCount(10 * 1050));
    ASSERT_TRUE(second->waitForTextCount(10 * 1050));

    QElapsedTimer stopping;
    stopping.start();
    server.setActive(false);
    // Far less than the five seconds of the send time-out, so stopping has to break off the
    // blocked send and not wait for it.
    EXPECT_LT(stopping.elapsed(), 500);
    EXPECT_FALSE(server.isActive());
    // The disconnect signals arrive through the event loop after setActive() has returned, one for
    // each of the three clients.
    ASSERT_TRUE(waitFor([&] { return disconnects.count() == 3; }, 2000));
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_TRUE(server.ConnectionList().isEmpty());
    EXPECT_TRUE(first->waitForDisconnected());
    // A writer interrupted by the stop must not be reported as a failed send.
    EXPECT_EQ(errors.count(), 0);

    ASSERT_TRUE(server.setActive(true));
    // A restart on port 0 may get another port, which is why connectClient() asks for it each
    // time.
    auto later = connectClient();
    later->sendText(QStringLiteral("-1,ClearMemo;"));
    EXPECT_TRUE(waitFor([&] { return data.count() == 1; }));
}

TEST(MsgServerLifetime, DestroyingWithABlockedWriterReturnsPromptly)
{
    // Held by pointer, so that the destruction can be timed by itself.
    auto server = std::make_unique<TTcpMsgServer>();
    server->setSendQueueLimit(64 * 1024 * 1024);
    server->setPort(0);
    ASSERT_TRUE(server->setActive(true));
    MsgTestClient client;
    ASSERT_TRUE(client.connectTo(server->ListeningPort()));
    StalledReader stalled(server->ListeningPort());
    // No spies here, so the connection list tells when both clients have been taken in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->ConnectionList().size() == 2; }, 5000));
    const QString block(999, u'x');
    for (int i = 0; i < 10 * 1050; ++i)
        server->BroadcastMessage(block);
    // Time for the stalled client's writer to fill the socket buffers and block.
    QTest::qWait(300);

    QElapsedTimer destroying;
    destroying.start();
    server.reset();
    EXPECT_LT(destroying.elapsed(), 500);
    EXPECT_TRUE(client.waitForDisconnected());
}

TEST(MsgServerLifetime, PortInUseIsReported)
{
    TTcpMsgServer first;
    first.setPort(0);
    ASSERT_TRUE(first.setActive(true));
    TTcpMsgServer second;
    QSignalSpy errors(&second, &TTcpMsgServer::OnMsgError);
    second.setPort(first.ListeningPort());

    EXPECT_FALSE(second.setActive(true));
    EXPECT_FALSE(second.isActive());
    // The return value tells of the failure at once, the signal only through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 2000));
    // The address is empty because no client is concerned. The text names the port instead.
    EXPECT_TRUE(errors.at(0).at(0).toString().isEmpty());
    EXPECT_TRUE(errors.at(0).at(1).toString().contains(QString::number(first.ListeningPort())));
}

struct TimeoutCase
{
    int set;
    int connectionTimeout;
    int readTimeout;
};

class ConnectionTimeouts : public testing::TestWithParam<TimeoutCase>
{};

// An ignored value leaves the previous setting in force, here the default of 20000, and raises no
// error.
TEST_P(ConnectionTimeouts, ValuesOf5000OrLessAreIgnored)
{
    TTcpMsgServer server;
    server.setConnectionTimeout(GetParam().set);
    EXPECT_EQ(server.ConnectionTimeout(), GetParam().connectionTimeout);
    EXPECT_EQ(server.ReadTimeout(), GetParam().readTimeout);
}

// The read time-out is 24 % of the connection time-out in whole milliseconds: 6000 gives 1440, and
// 5001 gives 1200.24, cut to 1200. 5000 and 5001 lie on either side of the limit.
INSTANTIATE_TEST_SUITE_P(Values, ConnectionTimeouts,
                         testing::Values(TimeoutCase{0, 20000, 4800},
                                         TimeoutCase{5000, 20000, 4800},
                                         TimeoutCase{5001, 5001, 1200},
                                         TimeoutCase{30000, 30000, 7200},
                                         TimeoutCase{6000, 6000, 1440}),
                         [](const auto &info) { return "Set" + std::to_string(info.param.set); });

} // namespace
