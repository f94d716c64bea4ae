#pragma once

#include "platform/posix/unique_fd.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// The service's end of the message link as far as the client tests need it: a listener on a
// free loopback port that accepts one connection at a time and reads and writes frames (a
// 4-byte big-endian length, then the UTF-8 bytes; length 0 is a keep-alive). Blocking calls
// with time-outs, on the test's thread.
class FramedPeer
{
public:
    using Timeout = std::chrono::milliseconds;

    FramedPeer();
    quint16 port() const { return port_; }

    // Waits for the client to connect; false after the time-out.
    bool accept(Timeout timeout = Timeout(10000));
    bool connected() const { return connection_.isValid(); }
    void closeConnection() { connection_.reset(); }
    // Stops listening: connects are refused afterwards.
    void stopListening() { listener_.reset(); }

    void sendFrame(const QByteArray &payload);
    void sendFrame(const QString &text) { sendFrame(text.toUtf8()); }
    void sendKeepAlive() { sendFrame(QByteArray()); }
    void sendLength(qint32 length);
    void sendRaw(const QByteArray &bytes);

    // The next frame's payload (empty for a keep-alive); nothing after the time-out or when the
    // client closed the link.
    std::optional<QByteArray> readFrame(Timeout timeout = Timeout(10000));
    // True when the client closed the link within the time-out (bytes before the end are
    // discarded).
    bool waitForClose(Timeout timeout = Timeout(10000));

private:
    bool readExactly(char *data, qsizetype size, Timeout timeout);

    UniqueFd listener_;
    UniqueFd connection_;
    quint16 port_ = 0;
};
