/*
 * Plays the service in the client tests with plain blocking sockets, so that a test decides byte
 * by byte what the client receives. The constructor opens the listener, accept() takes a
 * connection, and the sending and reading methods then work on that connection, so accept() has to
 * succeed first. Reading waits with poll() against a fixed deadline, while sending has no
 * time-out.
 */
#include "framed_peer.h"

#include <QtEndian>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0, because poll() takes a negative time-out as waiting without end.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(0, left));
}

} // namespace

FramedPeer::FramedPeer()
    : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // The port stays 0, so bind() picks a free one, which getsockname() then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr *>(&address), length) ||
        ::listen(listener_.get(), 4) ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr *>(&address), &length)) {
        throw std::runtime_error("test listener failed");
    }
    port_ = ntohs(address.sin_port);
}

bool FramedPeer::accept(Timeout timeout)
{
    pollfd fd{listener_.get(), POLLIN, 0};
    if (::poll(&fd, 1, int(timeout.count())) <= 0) {
        return false;
    }
    connection_.reset(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    const int on = 1;
    ::setsockopt(connection_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection_.isValid();
}

void FramedPeer::sendLength(qint32 length)
{
    // Sends the header alone, so a test can announce a length that does not match what follows.
    std::array<char, 4> header;
    qToBigEndian<qint32>(length, header.data());
    sendRaw(QByteArray(header.data(), header.size()));
}

void FramedPeer::sendFrame(const QByteArray &payload)
{
    std::array<char, 4> header;
    qToBigEndian<qint32>(qint32(payload.size()), header.data());
    sendRaw(QByteArray(header.data(), header.size()) + payload);
}

void FramedPeer::sendRaw(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed link
        // into an error instead of a signal that would end the test program.
        const ssize_t written =
            ::send(connection_.get(), bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("test peer: send failed");
        }
        sent += written;
    }
}

bool FramedPeer::readExactly(char *data, qsizetype size, Timeout timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    qsizetype got = 0;
    while (got < size) {
        pollfd fd{connection_.get(), POLLIN, 0};
        if (::poll(&fd, 1, millisecondsLeft(deadline)) <= 0) {
            return false;
        }
        const ssize_t received = ::recv(connection_.get(), data + got, size - got, 0);
        if (received <= 0) {
            return false;
        }
        got += received;
    }
    return true;
}

std::optional<QByteArray> FramedPeer::readFrame(Timeout timeout)
{
    // Header and payload share one deadline: if the header takes 3 of 10 seconds, 7 are left for
    // the payload.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::array<char, 4> header;
    if (!readExactly(header.data(), header.size(), timeout)) {
        return std::nullopt;
    }
    const auto length = qFromBigEndian<qint32>(header.data());
    // A negative length is read as an empty payload.
    QByteArray payload(std::max(length, 0), Qt::Uninitialized);
    if (!readExactly(payload.data(), payload.size(),
                     std::chrono::milliseconds(millisecondsLeft(deadline)))) {
        return std::nullopt;
    }
    return payload;
}

bool FramedPeer::waitForClose(Timeout timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::array<char, 256> sink;
    for (;;) {
        pollfd fd{connection_.get(), POLLIN, 0};
        if (::poll(&fd, 1, millisecondsLeft(deadline)) <= 0) {
            return false;
        }
        const ssize_t received = ::recv(connection_.get(), sink.data(), sink.size(), 0);
        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (received <= 0) {
            return true;
        }
    }
}
