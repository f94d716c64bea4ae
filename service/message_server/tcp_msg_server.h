#pragma once

#include "service/message_server/client_access.h"
#include "service/message_server/kept_listener.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

namespace msgserver {
class MsgConnection;
} // namespace msgserver

// The service's end of the message link to the desktop clients: accepts any number of clients
// on `Port`, cuts each client's byte stream into frames (a 4-byte big-endian length, then that
// much UTF-8 text), keeps idle links alive and drops silent ones, and sends each client its
// messages through a writer thread and queue of its own.
//
// Used from the thread that owns it (the service's main thread), which never waits on the
// network: sending only queues, and every signal is delivered in this thread through the event
// loop. A connection stops reading while a few of its texts wait for OnMsgData to return, so
// a client that sends faster than this thread works is held back by TCP and never fills its
// event queue. Each connection has a reader and a writer thread; stopping or destroying the
// server shuts the sockets down, which wakes those threads at once, so it returns promptly
// whatever the clients do.
class TTcpMsgServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultConnectionTimeout = 20000;
    static constexpr int acceptRetryMs = 500;
    // A port that someone else holds is tried again this often, as long as the server is on.
    static constexpr int listenRetryMs = 15000;
    // How long switching off waits for the clients to take what is queued for them.
    static constexpr int stopSendMs = 250;

    explicit TTcpMsgServer(QObject *parent = nullptr);
    ~TTcpMsgServer() override;

    int Port() const { return port_; }
    // Takes effect at the next activation; 0 lets the system choose (see ListeningPort).
    void setPort(int port) { port_ = port; }
    quint16 ListeningPort() const;

    // Milliseconds; a value of 5000 or less is ignored. New connections read with a time-out
    // of (ConnectionTimeout div 5) x 1.2 ms; an idle connection gets a keep-alive after each
    // time-out and is closed at the sixth in a row.
    int ConnectionTimeout() const { return connectionTimeout_; }
    void setConnectionTimeout(int milliseconds);
    int ReadTimeout() const;

    // The setting "[MessageLink] AllowedClients" (see ClientAccess), checked at each connect.
    // Returns the entries that could not be read; they admit nobody.
    QStringList setAllowedClients(const QString &setting);

    bool isActive() const;
    // Starts listening or stops: stopping closes every connection (OnMsgDisconnect follows for
    // each). False when listening failed; OnMsgError tells why (the first time) and listening
    // is tried again every listenRetryMs until it works or the server is switched off.
    bool setActive(bool active);

    // Bytes that may wait for one client; a client that lets more pile up is closed
    // (OnMsgError tells why). Takes effect for new connections.
    void setSendQueueLimit(std::size_t bytes) { sendQueueLimit_ = bytes; }
    std::size_t SendQueueLimit() const { return sendQueueLimit_; }

    // Queues the message for every client. A text longer than one frame holds goes out in
    // several frames cut between characters; an empty one as a keep-alive. With no client it
    // does nothing.
    void BroadcastMessage(const QString &msg);
    // The same for several messages in order, each in frames of its own; a client gets them
    // in one write where its socket takes them.
    void BroadcastMessages(const QStringList &messages);
    // The same for every connection whose address is exactly ip.
    void SendMessage(const QString &msg, const QString &ip);
    // The same for one connection, as OnMsgConnected named it; nothing once it has ended.
    void SendMessageTo(quint64 connection, const QString &msg);
    // The address of every connection.
    QStringList ConnectionList() const;

signals:
    // A received text (one frame's; the receiver joins texts and cuts them at ";").
    // `connection` tells the connections apart, also two from one address.
    void OnMsgData(const QString &msg, const QString &remoteIP, quint64 connection);
    void OnMsgConnect(const QString &remoteIP);
    // Right after OnMsgConnect, naming the connection as OnMsgData will.
    void OnMsgConnected(const QString &remoteIP, quint64 connection);
    void OnMsgDisconnect(const QString &remoteIP, quint64 connection);
    void OnMsgError(const QString &remoteIP, const QString &error);
    // A peer outside the allowed clients connected and was closed at once.
    void OnMsgRefused(const QString &remoteIP);
    // A line for the service's debug log, such as "Error: 1000 12" for a refused frame length
    // (the length and the bytes then buffered; the connection is closed), or a failed accept
    // (no address; accepting is retried every acceptRetryMs and reported now and then).
    void OnMsgDebug(const QString &remoteIP, const QString &line);
    // A line an operator must see: accepting failed or works again, listening works after it
    // had failed.
    void OnMsgWarning(const QString &line);

private:
    void acceptConnection(int socket);
    void textHandled(quint64 id);
    void startConnection(qintptr socket, const QString &remoteIP);
    void closeAll();
    void connectionEnded(quint64 id);
    template<typename Signal, typename... Args>
    void postSignal(Signal signal, Args... args);

    int port_ = 8081;
    int connectionTimeout_ = defaultConnectionTimeout;
    std::size_t sendQueueLimit_;
    ClientAccess access_ = ClientAccess::fromSetting({});
    msgserver::KeptListener listener_;
    quint64 nextId_ = 0;
    std::map<quint64, std::unique_ptr<msgserver::MsgConnection>> connections_;
    // The encoded messages of a broadcast, kept between broadcasts: a fresh list of hundreds
    // every line pass is a large allocation, and each of those makes the allocator merge its
    // small free blocks, which the next lines then pay for.
    std::vector<QByteArray> encoded_;
};
