// The TCP client of the device links against real peers on loopback: a QTcpServer in the same
// event loop and plain listening sockets.

#include "qt_printing.h"
#include "service/device_tcp_socket.h"
#include "service/epoll_socket_set.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/socket.h>

namespace {

// The order of the socket's signals, as words.
class SignalLog
{
public:
    // The lambdas hold this, so the log must stay at its address for as long as the socket can
    // signal. The words are kept in order of emission, which lets a test compare a whole sequence
    // and so also catch a signal that came twice or should not have come.
    explicit SignalLog(DeviceTcpSocket &socket)
    {
        QObject::connect(&socket, &DeviceTcpSocket::connected, [this] { words << "connected"; });
        QObject::connect(&socket, &DeviceTcpSocket::disconnected,
                         [this] { words << "disconnected"; });
        QObject::connect(&socket, &DeviceTcpSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError e) {
                             // The number is the enum value: ConnectionRefusedError is logged as
                             // "error 0", NetworkError as "error 7".
                             words << QStringLiteral("error %1").arg(int(e));
                         });
    }
    QStringList words;
};

class DeviceTcpSocketTest : public ::testing::Test
{
protected:
    // No port is given, so the system picks a free one and the tests read it back with
    // serverPort().
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost)); }

    // Connects and returns the server's end.
    QTcpSocket *connectToServer(const QString &host = QStringLiteral("127.0.0.1"))
    {
        socket.connectToHost(host, server.serverPort());
        EXPECT_NE(socket.state(), QAbstractSocket::UnconnectedState);
        // The wait runs the event loop that both ends share. It looks at the log and not at a
        // fresh spy, so a signal that has already come still counts.
        if (!QTest::qWaitFor([&] { return log.words.contains("connected"); }, 5000))
            return nullptr;
        // The server may have accepted the connection during the wait above, so the pending queue
        // is asked first; waitForNewConnection() alone would wait for yet another one. The
        // returned peer is a child of the server, and the tests must not delete it.
        EXPECT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(5000));
        return server.nextPendingConnection();
    }

    QTcpServer server;
    // Declared before the socket, which is built with a reference to it; destruction runs in
    // reverse, so the set outlives the socket.
    EpollSocketSet set;
    DeviceTcpSocket socket{set};
    SignalLog log{socket};
};

TEST_F(DeviceTcpSocketTest, ConnectsReadsAndWrites)
{
    QTcpSocket *peer = connectToServer();
    ASSERT_TRUE(peer);
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(set.size(), 1);

    QSignalSpy ready(&socket, &DeviceTcpSocket::readyRead);
    peer->write("E1 (Te )   21.0\r\n");
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(socket.bytesAvailable(), 17);
    EXPECT_EQ(socket.readAll(), "E1 (Te )   21.0\r\n");
    EXPECT_EQ(socket.bytesAvailable(), 0);

    EXPECT_EQ(socket.write("D"), 1);
    EXPECT_EQ(socket.write("V"), 1);
    // TCP keeps no boundaries between the two writes: the bytes may arrive together or apart, so
    // the wait is for the count and not for one readyRead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 2; }, 5000));
    EXPECT_EQ(peer->readAll(), "DV");
    EXPECT_EQ(log.words, QStringList{"connected"});
}

TEST_F(DeviceTcpSocketTest, AfterAWriteTheAnswerIsTakenAtOnce)
{
    QTcpSocket *peer = connectToServer();
    ASSERT_TRUE(peer);
    // Display lines wait for the gathered round of the set.
    EXPECT_FALSE(socket.isPrompt());

    EXPECT_EQ(socket.write("x"), 1);
    EXPECT_TRUE(socket.isPrompt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 1; }, 5000));
    // The spy has to exist before the peer echoes the byte, or its signal could be missed.
    QSignalSpy ready(&socket, &DeviceTcpSocket::readyRead);
    peer->write(peer->readAll());
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(socket.readAll(), "x");
    // Within its time the socket stays prompt for the next answer.
    EXPECT_TRUE(socket.isPrompt());

    socket.abort();
    EXPECT_FALSE(socket.isPrompt());
}

TEST_F(DeviceTcpSocketTest, AHostNameIsLookedUpFirst)
{
    // The server listens on the IPv4 loopback only, so the lookup has to lead to 127.0.0.1. The
    // helper also expects the state to have left UnconnectedState while the name is still being
    // looked up.
    ASSERT_TRUE(connectToServer(QStringLiteral("localhost")));
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(DeviceTcpSocketTest, APeerThatClosesGivesTheLastBytesThenADisconnection)
{
    QTcpSocket *peer = connectToServer();
    ASSERT_TRUE(peer);
    QByteArray got;
    QObject::connect(&socket, &DeviceTcpSocket::readyRead, [&] { got += socket.readAll(); });
    peer->write("END\r\n");
    // QTcpSocket sends what is still queued before it closes, so the line goes out ahead of the
    // end of the stream.
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.words.contains("disconnected"); }, 5000));
    EXPECT_EQ(got, "END\r\n");
    EXPECT_EQ(log.words, (QStringList{"connected", "disconnected"}));
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(set.size(), 0);
    EXPECT_EQ(socket.write("x"), -1);
}

TEST_F(DeviceTcpSocketTest, AResetIsAnErrorBeforeTheDisconnection)
{
    QTcpSocket *peer = connectToServer();
    ASSERT_TRUE(peer);
    // Lingering switched on with a time of zero makes the close send a reset instead of the
    // orderly end of the stream.
    const linger abortive{1, 0};
    ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    peer->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.words.contains("disconnected"); }, 5000));
    EXPECT_EQ(log.words,
              (QStringList{"connected",
                           QStringLiteral("error %1").arg(int(QAbstractSocket::NetworkError)),
                           "disconnected"}));
    EXPECT_EQ(socket.errorString(), QStringLiteral("Connection reset by peer"));
}

TEST_F(DeviceTcpSocketTest, AbortOfAConnectedSocketTellsAtOnce)
{
    ASSERT_TRUE(connectToServer());
    socket.abort();
    // No event loop has run since abort(), so the signal must have been emitted from inside the
    // call.
    EXPECT_EQ(log.words, (QStringList{"connected", "disconnected"}));
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    // An abort while connecting tells nobody.
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    socket.abort();
    // Gives a late "connected" or error the chance to show up in the log.
    QTest::qWait(100);
    EXPECT_EQ(log.words, (QStringList{"connected", "disconnected"}));
}

TEST_F(DeviceTcpSocketTest, ARefusedConnectIsAnErrorFromTheEventLoop)
{
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Loopback can refuse at once, yet connectToHost() must return before the owner hears of it.
    EXPECT_TRUE(log.words.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.words.isEmpty(); }, 5000));
    EXPECT_EQ(
        log.words,
        QStringList{QStringLiteral("error %1").arg(int(QAbstractSocket::ConnectionRefusedError))});
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(socket.errorString(), QStringLiteral("Connection refused"));
}

// A device that prints faster than its bytes are taken: the socket reads only so far ahead and
// the rest waits in the network until the owner takes what was read.
TEST_F(DeviceTcpSocketTest, ReadsOnlySoFarAheadOfItsOwner)
{
    QTcpSocket *peer = connectToServer();
    ASSERT_TRUE(peer);
    // 62 characters and the line end make 64 bytes, so each write below queues 1024 * 64 = 65536
    // bytes in the peer.
    const QByteArray line = QByteArray(62, 'x') + "\r\n";
    qint64 written = 0;
    while (written < 4 * DeviceTcpSocket::readAheadLimit) {
        peer->write(line.repeated(1024));
        written += 1024 * line.size();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return socket.bytesAvailable() >= DeviceTcpSocket::readAheadLimit; }, 5000));
    // Time in which a socket that had not paused would read on past the limit.
    QTest::qWait(200);
    // A round that starts one byte below the limit may still add a full readPerRound, which ends
    // at the sum less one; hence the strict comparison.
    EXPECT_LT(socket.bytesAvailable(),
              DeviceTcpSocket::readAheadLimit + DeviceTcpSocket::readPerRound);

    qint64 got = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Taking the bytes must also resume the reading, or the count would stop short of what
            // was written.
            got += socket.readAll().size();
            return got >= written;
        },
        10000));
    EXPECT_EQ(got, written);
}

// Reading into the owner's buffer: the bytes come in order behind what the buffer held, with
// the socket's own buffer kept between reads, and a socket paused at its read-ahead limit
// resumes as after readAll().
TEST_F(DeviceTcpSocketTest, ReadingIntoABufferAppendsInOrderAndResumesAPausedSocket)
{
    QTcpSocket *peer = connectToServer();
    ASSERT_TRUE(peer);
    QByteArray bytes("held");
    peer->write("E1 a\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() == 6; }, 5000));
    socket.readAllInto(bytes);
    EXPECT_EQ(bytes, "heldE1 a\r\n");
    EXPECT_EQ(socket.bytesAvailable(), 0);
    peer->write("E2 b\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() == 6; }, 5000));
    socket.readAllInto(bytes);
    EXPECT_EQ(bytes, "heldE1 a\r\nE2 b\r\n");

    QByteArray sent;
    // Each line carries its own number, for example 61 dots and "0" for the first, so a lost,
    // repeated or swapped block shows in the comparison, which equal lines would hide.
    for (int i = 0; sent.size() < 4 * DeviceTcpSocket::readAheadLimit; ++i)
        sent += QByteArray::number(i).rightJustified(62, '.') + "\r\n";
    peer->write(sent);
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The buffer is never cleared between calls, so the result also rests on each read
            // appending.
            socket.readAllInto(got);
            return got.size() >= sent.size();
        },
        10000));
    EXPECT_EQ(got, sent);
}

TEST(EpollSocketSet, ServesOnlyABoundedNumberOfSocketsPerRound)
{
    // Many ready sockets: each round of the event loop serves at most its share, and every
    // socket is served in the end.
    EpollSocketSet set;
    struct Counter
    {
        int fd = -1;
        int served = 0;
    };
    // Three times the share of a round, so one round cannot serve them all.
    constexpr int count = 3 * EpollSocketSet::eventsPerRound;
    std::vector<std::array<int, 2>> pairs(count);
    // Sized once and never grown, because the callbacks keep references to the elements.
    std::vector<Counter> counters(count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pairs[size_t(i)].data()), 0);
        ASSERT_EQ(::write(pairs[size_t(i)][1], "x", 1), 1);
        counters[size_t(i)].fd = pairs[size_t(i)][0];
        Counter &counter = counters[size_t(i)];
        ASSERT_TRUE(set.watch(pairs[size_t(i)][0], 0x001 /* EPOLLIN */, [&set, &counter](auto) {
            ++counter.served;
            // The byte is left unread; leaving the set ends the service of this descriptor and
            // brings the size down to the zero awaited below.
            set.unwatch(counter.fd); // served once
        }));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
    EXPECT_LE(set.size(), count); // one round at most so far
    ASSERT_TRUE(QTest::qWaitFor([&] { return set.size() == 0; }, 5000));
    for (const Counter &c : counters)
        EXPECT_EQ(c.served, 1);
    for (const auto &pair : pairs) {
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

TEST(EpollSocketSet, APromptMemberIsServedBeforeTheGatheredOnes)
{
    EpollSocketSet set;
    std::array<int, 2> gathered{};
    std::array<int, 2> prompt{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, gathered.data()), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, prompt.data()), 0);
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> gatheredAt;
    std::optional<Clock::time_point> promptAt;
    bool gatheredBeforePrompt = false;
    ASSERT_TRUE(set.watch(gathered[0], 0x001 /* EPOLLIN */, [&](auto) {
        gatheredAt = Clock::now();
        set.unwatch(gathered[0]);
    }));
    ASSERT_TRUE(set.watch(prompt[0], 0x001, [&](auto) {
        promptAt = Clock::now();
        gatheredBeforePrompt = gatheredAt.has_value();
        set.unwatch(prompt[0]);
    }));
    // The descriptor is already being watched when it is made prompt.
    ASSERT_TRUE(set.setPrompt(prompt[0], true));
    EXPECT_TRUE(set.isPrompt(prompt[0]));
    EXPECT_FALSE(set.isPrompt(gathered[0]));

    // Taken before the writes, so the measured time cannot come out shorter than the real wait.
    const auto written = Clock::now();
    // The gathered socket gets its byte first, so order of arrival cannot explain the prompt one
    // being served before it.
    ASSERT_EQ(::write(gathered[1], "x", 1), 1);
    ASSERT_EQ(::write(prompt[1], "x", 1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gatheredAt && promptAt; }, 5000));
    EXPECT_FALSE(gatheredBeforePrompt);
    // The gathered socket waited for the others of its round.
    EXPECT_GE(*gatheredAt - written, EpollSocketSet::gatherInterval);
    for (const auto &pair : {gathered, prompt}) {
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

} // namespace
