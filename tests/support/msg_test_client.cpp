/*
 * Plays one end of a TCP link from the event loop: readyRead leads to readFrames(), which collects
 * bytes, cuts out whole frames and hands each to takeFrame() for counting and storing. Sending
 * goes the other way, through sendRaw(). The wait functions poll the counters and payloads that
 * takeFrame() fills, so they make progress only while events are processed.
 */
#include "msg_test_client.h"

#include <QNetworkProxy>
#include <QTest>

MsgTestClient::MsgTestClient(QObject *parent)
    : QObject(parent)
{
    // Loopback only: no proxy look-up.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QTcpSocket::readyRead, this, &MsgTestClient::readFrames);
}

bool MsgTestClient::connectTo(quint16 port, const QHostAddress &localAddress, int timeoutMs)
{
    // Binding first fixes the source address the server sees; if it fails, no connection is tried.
    if (!socket_.bind(localAddress))
        return false;
    socket_.connectToHost(QHostAddress::LocalHost, port);
    return socket_.waitForConnected(timeoutMs);
}

void MsgTestClient::disconnectFromServer()
{
    // abort() closes at once and drops unsent bytes, so isConnected() is false right after.
    socket_.abort();
}

bool MsgTestClient::isConnected() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

QByteArray MsgTestClient::lengthBytes(qint32 length)
{
    // Unsigned shifts are defined for negative lengths too, so tests can build broken prefixes:
    // 300 gives 00 00 01 2C, -1 gives FF FF FF FF.
    const auto n = static_cast<quint32>(length);
    QByteArray bytes(4, '\0');
    bytes[0] = static_cast<char>(n >> 24);
    bytes[1] = static_cast<char>(n >> 16);
    bytes[2] = static_cast<char>(n >> 8);
    bytes[3] = static_cast<char>(n);
    return bytes;
}

void MsgTestClient::sendText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The prefix counts UTF-8 bytes, not characters: "ä" has length 2. An empty text yields the
    // same four bytes as a keep-alive.
    sendRaw(lengthBytes(static_cast<qint32>(utf8.size())) + utf8);
}

void MsgTestClient::sendKeepAlive()
{
    sendRaw(lengthBytes(0));
}

void MsgTestClient::sendRaw(const QByteArray &bytes)
{
    socket_.write(bytes);
    // write() only queues; flush() hands over what the system accepts without waiting for the
    // event loop.
    socket_.flush();
}

QStringList MsgTestClient::texts() const
{
    QStringList result;
    for (const QByteArray &payload : payloads_)
        result.append(QString::fromUtf8(payload));
    return result;
}

void MsgTestClient::readFrames()
{
    received_.append(socket_.readAll());
    qsizetype at = 0;
    while (!brokenFrame_ && received_.size() - at >= 4) {
        // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits.
        const auto *p = reinterpret_cast<const unsigned char *>(received_.constData() + at);
        const auto length = static_cast<qint32>(quint32(p[0]) << 24 | quint32(p[1]) << 16 |
                                                quint32(p[2]) << 8 | quint32(p[3]));
        if (length < 0) {
            brokenFrame_ = true;
            break;
        }
        // An incomplete frame waits for the next readyRead. With 10 bytes buffered and length 3,
        // the frame is taken, at becomes 7, and the last 3 bytes stay because a prefix needs 4.
        if (received_.size() - at - 4 < length)
            break;
        takeFrame(received_.mid(at + 4, length));
        at += 4 + length;
    }
    received_.remove(0, at);
}

void MsgTestClient::takeFrame(QByteArray payload)
{
    if (payload.isEmpty()) {
        ++keepAliveCount_;
        if (answerKeepAlives_)
            sendKeepAlive();
        return;
    }
    if (keepTexts_)
        payloads_.append(std::move(payload));
    // Counts even when payloads are not kept, so waitForTextCount() works then, while
    // waitForText() finds nothing new.
    ++textCount_;
}

bool MsgTestClient::waitForText(const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return texts().contains(text); }, timeoutMs);
}

bool MsgTestClient::waitForTextCount(int count, int timeoutMs)
{
    // The count is a total since construction, so a caller waiting for further texts adds to the
    // current value.
    return QTest::qWaitFor([&] { return textCount() >= count; }, timeoutMs);
}

bool MsgTestClient::waitForKeepAlives(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return keepAliveCount() >= count; }, timeoutMs);
}

bool MsgTestClient::waitForDisconnected(int timeoutMs)
{
    return QTest::qWaitFor([&] { return !isConnected(); }, timeoutMs);
}
