/*
 * Runs the service's side of the message link: it admits or refuses each accepted client, keeps
 * one connection object per client under a numeric id, and sends texts to all, by address or by
 * id. Each connection's threads report through callbacks that only queue work into this object's
 * event loop, where texts become signals and finished connections leave the map. The map therefore
 * has no lock, and the methods that use it belong in the server's own thread.
 */
#include "service/message_server/tcp_msg_server.h"

#include "service/message_server/msg_connection.h"

#include <QtMath>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <system_error>
#include <utility>

using msgserver::MsgConnection;

namespace {

constexpr int sendTimeoutMs = 5000;

// Empty when the peer has already gone. The plain IPv4 form matters later: access checks and
// sending by address both work with it.
std::optional<QHostAddress> peerAddress(int socket)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return std::nullopt;
    return plainAddress(QHostAddress(reinterpret_cast<const sockaddr *>(&peer)));
}

// Blocking reads (the connection waits with poll), and small frames leave at once.
QString prepareSocket(int socket)
{
    const int flags = ::fcntl(socket, F_GETFL);
    const int noDelay = 1;
    // Evaluation stops at the first call that fails, so errno still holds that call's reason.
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace

// Emits the signal in the server's own thread, from whatever thread calls.
template<typename Signal, typename... Args>
void TTcpMsgServer::postSignal(Signal signal, Args... args)
{
    // The arguments are captured by value, since the caller's strings may be gone when the event
    // loop gets here.
    QMetaObject::invokeMethod(
        this, [this, signal, args...] { (this->*signal)(args...); }, Qt::QueuedConnection);
}

TTcpMsgServer::TTcpMsgServer(QObject *parent)
    : QObject(parent)
    , sendQueueLimit_(msgserver::ConnectionTiming{}.sendQueueLimit)
    , listener_(
          acceptRetryMs, listenRetryMs, [this](int socket) { acceptConnection(socket); },
          [this] { return port_; })
{
    connect(&listener_, &msgserver::KeptListener::warning, this, &TTcpMsgServer::OnMsgWarning);
    connect(&listener_, &msgserver::KeptListener::listenFailed, this,
            [this](const QString &line) { emit OnMsgError(QString(), line); });
    connect(&listener_, &msgserver::KeptListener::listenStillFails, this,
            [this](const QString &line) { emit OnMsgDebug(QString(), line); });
}

// The listener closes first so that no client joins during the teardown. Closing all connections
// before clearing the map lets their threads wind down side by side; each destructor then joins
// its own, while the members their callbacks use still exist.
TTcpMsgServer::~TTcpMsgServer()
{
    listener_.close();
    closeAll();
    // Each connection's threads end at once on the shut-down socket; what they post is
    // dropped with this object.
    connections_.clear();
}

quint16 TTcpMsgServer::ListeningPort() const
{
    return listener_.isListening() ? listener_.serverPort() : 0;
}

void TTcpMsgServer::setConnectionTimeout(int milliseconds)
{
    // 5000 or less is ignored and the former value stays. Running connections keep the timing they
    // started with.
    if (milliseconds > 5000)
        connectionTimeout_ = milliseconds;
}

int TTcpMsgServer::ReadTimeout() const
{
    // A connection survives five silent periods and closes at the sixth. A timeout of 20000 gives
    // periods of 4800 ms, so a silent client is dropped after about 28.8 s.
    return qRound((connectionTimeout_ / 5) * 1.2);
}

// Applies to clients accepted from now on; those already connected stay.
QStringList TTcpMsgServer::setAllowedClients(const QString &setting)
{
    QStringList unreadable;
    access_ = ClientAccess::fromSetting(setting, &unreadable);
    return unreadable;
}

bool TTcpMsgServer::isActive() const
{
    return listener_.isListening();
}

// False from a start means that listening failed and is being retried, not that the server has
// given up; stopping also ends those retries.
bool TTcpMsgServer::setActive(bool active)
{
    if (!active) {
        listener_.close();
        // What was queued last (a download's error at a stop, say) still reaches the clients
        // that take it; one that does not cannot hold the stop up for long.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(stopSendMs);
        // All connections share one deadline, so the whole loop blocks for about stopSendMs at
        // most, however many clients are slow.
        for (const auto &[id, connection] : connections_)
            connection->waitUntilSent(deadline);
        closeAll();
        return true;
    }
    if (listener_.isListening())
        return true;
    return listener_.listen();
}

void TTcpMsgServer::BroadcastMessage(const QString &msg)
{
    if (connections_.empty())
        return;
    const QByteArray utf8 = msg.toUtf8();
    // A client whose queue overflows is closed here but stays in the map until its queued end is
    // handled, so the loop's iterator remains valid.
    for (const auto &[id, connection] : connections_)
        connection->send(utf8);
}

void TTcpMsgServer::BroadcastMessages(const QStringList &messages)
{
    if (connections_.empty() || messages.isEmpty())
        return;
    // Taken out while in use: a broadcast from inside a send finds it empty and makes its own.
    std::vector<QByteArray> utf8 = std::exchange(encoded_, {});
    utf8.clear();
    utf8.reserve(size_t(messages.size()));
    for (const QString &message : messages)
        utf8.push_back(message.toUtf8());
    for (const auto &[id, connection] : connections_)
        connection->sendAll(utf8);
    // Drops the texts but keeps the vector's capacity for the next broadcast.
    utf8.clear();
    encoded_ = std::move(utf8);
}

// Reaches every connection from that address, and `ip` must be spelled as QHostAddress prints it.
void TTcpMsgServer::SendMessage(const QString &msg, const QString &ip)
{
    const QByteArray utf8 = msg.toUtf8();
    for (const auto &[id, connection] : connections_) {
        if (connection->remoteIP() == ip)
            connection->send(utf8);
    }
}

void TTcpMsgServer::SendMessageTo(quint64 connection, const QString &msg)
{
    // An id whose connection has ended is no error: the message is dropped.
    if (const auto found = connections_.find(connection); found != connections_.end())
        found->second->send(msg.toUtf8());
}

QStringList TTcpMsgServer::ConnectionList() const
{
    QStringList addresses;
    for (const auto &[id, connection] : connections_)
        addresses.append(connection->remoteIP());
    return addresses;
}

void TTcpMsgServer::acceptConnection(int socket)
{
    // Owns the descriptor from here on, so each early return closes it.
    UniqueFd guard(socket);
    const std::optional<QHostAddress> peer = peerAddress(guard.get());
    if (!peer)
        return; // gone already
    const QString remoteIP = peer->toString();
    if (!access_.admits(*peer)) {
        postSignal(&TTcpMsgServer::OnMsgRefused, remoteIP);
        return;
    }
    if (const QString error = prepareSocket(guard.get()); !error.isEmpty()) {
        postSignal(&TTcpMsgServer::OnMsgError, remoteIP, error);
        return;
    }
    startConnection(guard.release(), remoteIP);
}

void TTcpMsgServer::startConnection(qintptr socket, const QString &remoteIP)
{
    // Callbacks carry the id rather than a pointer, because the connection may be gone by the time
    // a queued call runs.
    const quint64 id = nextId_++;
    // Posted before the reader exists, so they come before the client's first text.
    postSignal(&TTcpMsgServer::OnMsgConnect, remoteIP);
    postSignal(&TTcpMsgServer::OnMsgConnected, remoteIP, id);
    msgserver::ConnectionEvents events{[this, remoteIP, id](const QString &text) {
                                           QMetaObject::invokeMethod(
                                               this,
                                               [this, text, remoteIP, id] {
                                                   emit OnMsgData(text, remoteIP, id);
                                                   // Frees a place for the reader only after directly
                                                   // connected slots have returned, which is what holds
                                                   // back a client that sends too fast.
                                                   textHandled(id);
                                               },
                                               Qt::QueuedConnection);
                                       },
                                       [this, remoteIP](const QString &error) {
                                           postSignal(&TTcpMsgServer::OnMsgError, remoteIP, error);
                                       },
                                       [this, remoteIP](const QString &line) {
                                           postSignal(&TTcpMsgServer::OnMsgDebug, remoteIP, line);
                                       },
                                       [this, id] {
                                           // Must not run in the reader thread: erasing the
                                           // connection joins that thread, which would then wait
                                           // for itself.
                                           QMetaObject::invokeMethod(
                                               this, [this, id] { connectionEnded(id); },
                                               Qt::QueuedConnection);
                                       }};
    msgserver::ConnectionTiming timing{ReadTimeout(), sendTimeoutMs};
    timing.sendQueueLimit = sendQueueLimit_;
    try {
        // The threads start before the entry is in the map. Whatever they report at once waits in
        // the event loop until this function is done, so the lookup by id still finds it.
        connections_.emplace(id, std::make_unique<MsgConnection>(UniqueFd(static_cast<int>(socket)),
                                                                 remoteIP, timing, events));
    } catch (const std::system_error &e) {
        // A thread could not be started, so `ended` will never come; the disconnect is posted here
        // to match the connect signals already queued.
        postSignal(&TTcpMsgServer::OnMsgError, remoteIP, QString::fromLocal8Bit(e.what()));
        postSignal(&TTcpMsgServer::OnMsgDisconnect, remoteIP, id);
    }
}

void TTcpMsgServer::closeAll()
{
    for (const auto &[id, connection] : connections_)
        connection->close();
}

void TTcpMsgServer::textHandled(quint64 id)
{
    if (const auto found = connections_.find(id); found != connections_.end())
        found->second->textHandled();
}

void TTcpMsgServer::connectionEnded(quint64 id)
{
    const auto found = connections_.find(id);
    if (found == connections_.end())
        return;
    // Copied because erasing destroys the original. The entry goes before the signal, so slots no
    // longer find this client in the list.
    const QString remoteIP = found->second->remoteIP();
    // Its threads are done: the reader posted this as its last step.
    connections_.erase(found);
    emit OnMsgDisconnect(remoteIP, id);
}
