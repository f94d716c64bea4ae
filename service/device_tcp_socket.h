#pragma once

#include "platform/posix/unique_fd.h"
#include "service/epoll_socket_set.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>

class QHostInfo;

// The TCP client of a device link: a non-blocking socket in the service's epoll set, with the
// part of QTcpSocket's behaviour the link relies on. Signals come from the event loop, never
// from inside a call, except that abort() of a connected socket reports the disconnection at
// once. A peer that closes gives disconnected() without an error; a reset gives
// errorOccurred(RemoteHostClosedError) and then disconnected(). Keep-alive and no-delay are on
// once connected.
//
// Input is read in the gathered rounds of the epoll set. While connecting, and for a while after
// each write, the socket is prompt instead: a connection is reported as soon as it is made, and a
// device's answer taken as soon as it arrives, because a settings upload sends its next byte
// only when the last was acknowledged.
class DeviceTcpSocket : public QObject
{
    Q_OBJECT

public:
    // Bytes read ahead while nobody takes them; beyond it the socket waits.
    static constexpr qsizetype readAheadLimit = 256 * 1024;
    // Bytes read from the socket in one round, so that one busy device cannot hold the others.
    static constexpr qsizetype readPerRound = 32 * 1024;
    // How long after a write the socket stays prompt: an upload's acknowledgement may take
    // this long before the upload gives up.
    static constexpr std::chrono::milliseconds answerWindow{3000};

    explicit DeviceTcpSocket(EpollSocketSet &set, QObject *parent = nullptr);
    ~DeviceTcpSocket() override;

    QAbstractSocket::SocketState state() const { return state_; }
    // A host name is looked up first; connected() or errorOccurred() follows.
    void connectToHost(const QString &host, quint16 port);
    // Closes at once; a connected socket reports disconnected() before this returns.
    void abort();

    qint64 bytesAvailable() const { return received_.size(); }
    QByteArray readAll();
    // Appends what readAll() would return to `bytes`, keeping the socket's buffer for the
    // next read instead of allocating one per read.
    void readAllInto(QByteArray &bytes);
    // Queues the bytes and sends what the socket takes now; -1 when not connected. A failure
    // to send is reported through errorOccurred() and disconnected() from the event loop.
    qint64 write(const QByteArray &bytes);
    QString errorString() const { return errorString_; }
    // True while input is taken as soon as it arrives.
    bool isPrompt() const { return prompt_; }

signals:
    void connected();
    void disconnected();
    void readyRead();
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    void socketEvents(std::uint32_t events);
    void hostFound(const QHostInfo &info);
    void connectTo(const QHostAddress &address);
    void finishConnect();
    void readReady();
    // A read took the socket below its read-ahead limit: it waits for input again.
    void resumeAfterRead(bool paused);
    void sendPending();
    // Ends the connection for the reason (an errno value, 0 for the peer's close) and tells.
    void fail(int error);
    void failLater(int error);
    void closeSocket();
    bool updateInterest();
    void setPrompt(bool prompt);

    EpollSocketSet &set_;
    UniqueFd fd_;
    QAbstractSocket::SocketState state_ = QAbstractSocket::UnconnectedState;
    quint16 port_ = 0;
    int lookupId_ = -1;
    QByteArray received_;
    QByteArray unsent_;
    QString errorString_;
    // Changes with every close, so that work queued for one connection skips the next.
    std::uint32_t connection_ = 0;
    bool prompt_ = false;
    std::chrono::steady_clock::time_point lastWrite_{};
};
