/*
 * Runs a client connection over a raw non-blocking socket whose readiness comes from an epoll set.
 * connectToHost() leads, by way of a name lookup if needed, to connectTo(); from then on
 * socketEvents() decides by state_ whether an event finishes the connect, sends waiting bytes or
 * reads. updateInterest() derives the epoll mask from the state and the two buffers. Failures met
 * inside a caller's call are queued by failLater(), so that fail() emits its signals from the
 * event loop. A signal handler may close, reconnect or delete the object, so connection_ is
 * compared before the code goes on.
 */
#include "service/device_tcp_socket.h"

#include <QHostInfo>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

namespace {

QAbstractSocket::SocketError socketError(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QAbstractSocket::ConnectionRefusedError;
    case ETIMEDOUT:
        return QAbstractSocket::SocketTimeoutError;
    case 0:
        return QAbstractSocket::RemoteHostClosedError;
    // A reset is no orderly close: the device or the way to it failed.
    case ECONNRESET:
    case EPIPE:
        return QAbstractSocket::NetworkError;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EADDRNOTAVAIL:
        return QAbstractSocket::NetworkError;
    case EACCES:
    case EPERM:
        return QAbstractSocket::SocketAccessError;
    default:
        return QAbstractSocket::UnknownSocketError;
    }
}

void setOption(int fd, int level, int option)
{
    const int on = 1;
    ::setsockopt(fd, level, option, &on, sizeof on);
}

} // namespace

DeviceTcpSocket::DeviceTcpSocket(EpollSocketSet &set, QObject *parent)
    : QObject(parent)
    , set_(set)
{}

// The set must outlive the socket, because closeSocket() takes the descriptor and its handler out
// of it. No signal is emitted here.
DeviceTcpSocket::~DeviceTcpSocket()
{
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    closeSocket();
}

void DeviceTcpSocket::connectToHost(const QString &host, quint16 port)
{
    if (state_ != QAbstractSocket::UnconnectedState)
        return;
    errorString_.clear();
    port_ = port;
    QHostAddress address;
    if (address.setAddress(host)) {
        connectTo(address);
        return;
    }
    state_ = QAbstractSocket::HostLookupState;
    lookupId_ = QHostInfo::lookupHost(host, this, &DeviceTcpSocket::hostFound);
}

void DeviceTcpSocket::hostFound(const QHostInfo &info)
{
    // abort() resets lookupId_ to -1 and a new lookup has another id, so a late result of a lookup
    // given up does not start a connection.
    if (info.lookupId() != lookupId_)
        return;
    lookupId_ = -1;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        state_ = QAbstractSocket::UnconnectedState;
        errorString_ = info.errorString();
        emit errorOccurred(QAbstractSocket::HostNotFoundError);
        return;
    }
    connectTo(info.addresses().constFirst());
}

void DeviceTcpSocket::connectTo(const QHostAddress &address)
{
    state_ = QAbstractSocket::ConnectingState;
    // Bytes of the former connection stay readable after its end and are dropped here, so that
    // they do not mix with the new input.
    received_.clear();
    sockaddr_storage peer{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto &in6 = reinterpret_cast<sockaddr_in6 &>(peer);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port_);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6.sin6_addr, &bytes, sizeof bytes);
        in6.sin6_scope_id = address.scopeId().toUInt();
        length = sizeof in6;
    } else {
        auto &in4 = reinterpret_cast<sockaddr_in &>(peer);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port_);
        in4.sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof in4;
    }
    fd_.reset(::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd_) {
        failLater(errno);
        return;
    }
    // Even a connect that succeeds at once is reported from the event loop, as it would be
    // for any other socket of the program.
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr *>(&peer), length) != 0 &&
        errno != EINPROGRESS) {
        failLater(errno);
        return;
    }
    if (!updateInterest())
        failLater(errno);
    // The owner hears of the connection as soon as it is made.
    setPrompt(true);
}

void DeviceTcpSocket::abort()
{
    if (lookupId_ >= 0) {
        QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
    }
    // A connection that is reporting its error is still one until it is closed.
    const bool wasConnected =
        state_ == QAbstractSocket::ConnectedState || state_ == QAbstractSocket::ClosingState;
    // Closing comes before the signal, so a handler of disconnected() finds the socket unconnected
    // and may call connectToHost() from there.
    closeSocket();
    received_.clear();
    if (wasConnected)
        emit disconnected();
}

QByteArray DeviceTcpSocket::readAll()
{
    // Taken before the buffer is emptied: reaching the limit is what made updateInterest() stop
    // asking for input. With 256 KiB held, the read makes room and EPOLLIN is asked for again;
    // with 10 KiB the interest was still there and no call is needed.
    const bool paused = received_.size() >= readAheadLimit;
    QByteArray bytes = std::exchange(received_, {});
    resumeAfterRead(paused);
    return bytes;
}

void DeviceTcpSocket::readAllInto(QByteArray &bytes)
{
    const bool paused = received_.size() >= readAheadLimit;
    bytes.append(QByteArrayView(received_));
    // A buffer that grew for a burst is given back rather than kept per connection.
    if (received_.capacity() > readPerRound)
        received_.clear();
    else
        received_.resize(0);
    resumeAfterRead(paused);
}

void DeviceTcpSocket::resumeAfterRead(bool paused)
{
    if (paused && state_ == QAbstractSocket::ConnectedState && !updateInterest())
        failLater(errno);
}

qint64 DeviceTcpSocket::write(const QByteArray &bytes)
{
    if (state_ != QAbstractSocket::ConnectedState)
        return -1;
    unsent_ += bytes;
    lastWrite_ = std::chrono::steady_clock::now();
    setPrompt(true);
    sendPending();
    return bytes.size();
}

void DeviceTcpSocket::socketEvents(std::uint32_t events)
{
    // Whatever the event is, finishConnect() reads the outcome from the socket: epoll reports
    // EPOLLERR and EPOLLHUP even when they were not asked for.
    if (state_ == QAbstractSocket::ConnectingState) {
        finishConnect();
        return;
    }
    if (state_ != QAbstractSocket::ConnectedState)
        return;
    const std::uint32_t connection = connection_;
    if (events & EPOLLOUT)
        sendPending();
    if (connection == connection_ && (events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)))
        readReady();
}

void DeviceTcpSocket::finishConnect()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error == EINPROGRESS || error == EALREADY)
        return;
    if (error != 0) {
        fail(error);
        return;
    }
    setOption(fd_.get(), SOL_SOCKET, SO_KEEPALIVE);
    setOption(fd_.get(), IPPROTO_TCP, TCP_NODELAY);
    // updateInterest() chooses the mask by state_, so the state changes first; in ConnectingState
    // it would go on waiting for EPOLLOUT.
    state_ = QAbstractSocket::ConnectedState;
    if (!updateInterest()) {
        fail(errno);
        return;
    }
    // Done before the signal, so that a write() from a connected() handler can turn prompt on
    // again and it stays on.
    setPrompt(false);
    emit connected();
}

void DeviceTcpSocket::readReady()
{
    int error = -1; // -1: the socket is still open
    qsizetype taken = 0;
    // Two full reads of 16 KiB make up a round of 32 KiB; the set reports the socket again for
    // what is left. The limit is tested before a read, so the buffer may pass it: from one byte
    // below 256 KiB, a full read ends one byte below 272 KiB.
    while (taken < readPerRound && received_.size() < readAheadLimit) {
        char buffer[16 * 1024];
        const ssize_t got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
        if (got > 0) {
            received_.append(buffer, got);
            taken += got;
            // A short read took all there was; a second call would only say so.
            if (size_t(got) < sizeof buffer)
                break;
        } else if (got == 0) {
            error = 0;
            break;
        } else if (errno != EINTR) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                error = errno;
            break;
        }
    }
    // Input is delivered before an end or error found in the same round, so the last bytes reach
    // the owner ahead of disconnected().
    const std::uint32_t connection = connection_;
    if (taken > 0) {
        QPointer<DeviceTcpSocket> alive(this);
        emit readyRead();
        if (!alive || connection != connection_)
            return;
        // The window counts from the last write and is looked at when input arrives: after a write
        // at 0 ms, input at 2000 ms leaves the socket prompt, input at 3200 ms returns it to the
        // gathered rounds.
        if (prompt_ && std::chrono::steady_clock::now() - lastWrite_ > answerWindow)
            setPrompt(false);
    }
    if (error >= 0)
        fail(error);
    else if (received_.size() >= readAheadLimit && !updateInterest())
        fail(errno);
}

void DeviceTcpSocket::sendPending()
{
    while (!unsent_.isEmpty()) {
        const ssize_t sent =
            ::send(fd_.get(), unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL);
        if (sent >= 0) {
            unsent_.remove(0, sent);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            failLater(errno);
            return;
        }
    }
    if (!updateInterest())
        failLater(errno);
}

void DeviceTcpSocket::fail(int error)
{
    // Kept before the state changes: an attempt that fails while still connecting gives
    // errorOccurred() without disconnected().
    const bool wasConnected = state_ == QAbstractSocket::ConnectedState;
    errorString_ = error == 0 ? QStringLiteral("The remote host closed the connection")
                              : QString::fromLocal8Bit(std::strerror(error));
    QPointer<DeviceTcpSocket> alive(this);
    const std::uint32_t connection = connection_;
    // A peer that closes in order is a disconnection, not an error.
    if (error != 0) {
        // ClosingState makes write() return -1 during errorOccurred(), while abort() still reports
        // the disconnection. An abort() in that handler changes connection_, and the return below
        // then keeps disconnected() from being emitted twice.
        if (wasConnected)
            state_ = QAbstractSocket::ClosingState;
        emit errorOccurred(socketError(error));
        if (!alive || connection != connection_)
            return;
    }
    closeSocket();
    if (wasConnected)
        emit disconnected();
}

void DeviceTcpSocket::failLater(int error)
{
    const std::uint32_t connection = connection_;
    QMetaObject::invokeMethod(
        this,
        [this, connection, error] {
            // Several failures may be queued for one connection. The first to run closes it and
            // raises connection_, say from 4 to 5, so the others, which hold 4, do nothing.
            if (connection == connection_ && state_ != QAbstractSocket::UnconnectedState)
                fail(error);
        },
        Qt::QueuedConnection);
}

void DeviceTcpSocket::closeSocket()
{
    if (fd_) {
        // Comes before the descriptor is closed: epoll_ctl needs it open, and the kernel may give
        // the same number to the next socket.
        set_.unwatch(fd_.get());
        fd_.reset();
    }
    state_ = QAbstractSocket::UnconnectedState;
    unsent_.clear();
    prompt_ = false;
    ++connection_;
}

// Connecting waits for the socket to become writable, a connection for input (unless enough
// is read ahead) and for room to send while bytes wait.
bool DeviceTcpSocket::updateInterest()
{
    if (!fd_)
        return true;
    std::uint32_t events = 0;
    if (state_ == QAbstractSocket::ConnectingState) {
        events = EPOLLOUT;
    } else {
        if (received_.size() < readAheadLimit)
            events |= EPOLLIN | EPOLLRDHUP;
        if (!unsent_.isEmpty())
            events |= EPOLLOUT;
    }
    if (set_.watches(fd_.get()))
        return set_.setEvents(fd_.get(), events);
    return set_.watch(fd_.get(), events, [this](std::uint32_t ready) { socketEvents(ready); });
}

// Only latency depends on it: a socket the set cannot move stays where it is.
void DeviceTcpSocket::setPrompt(bool prompt)
{
    if (prompt_ != prompt && fd_ && set_.setPrompt(fd_.get(), prompt))
        prompt_ = prompt;
}
