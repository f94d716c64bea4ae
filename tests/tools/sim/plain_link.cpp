/*
 * Reads and writes the peer's end of a simulator link, a loopback socket or a serial line, through
 * one file descriptor. receive() waits for bytes and appends them to m_buffer; readLine() cuts
 * lines off its front, and linesFor() and waitForLine() build on that. A connection or open that
 * fails leaves an empty descriptor.
 */
#include "plain_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>

PlainLink::PlainLink(UniqueFd fd)
    : m_fd(std::move(fd))
{}

PlainLink PlainLink::connectTcp(quint16 port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        fd.reset();
    return PlainLink(std::move(fd));
}

PlainLink PlainLink::openSerial(const QString &path)
{
    UniqueFd fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    // Raw mode keeps the terminal layer from echoing input back to the simulator or changing the
    // CR LF that readLine() looks for.
    if (fd && ::tcgetattr(fd.get(), &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(fd.get(), TCSANOW, &settings);
        ::tcflush(fd.get(), TCIFLUSH);
    }
    return PlainLink(std::move(fd));
}

bool PlainLink::write(const QByteArray &bytes)
{
    return ::write(m_fd.get(), bytes.constData(), size_t(bytes.size())) == bytes.size();
}

// Outcome::Line means here only that some bytes came in, perhaps part of a line or several.
PlainLink::Outcome PlainLink::receive(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watched{m_fd.get(), POLLIN, 0};
    // A deadline already past becomes 0, so poll still picks up waiting bytes; a negative value
    // would wait without end.
    if (::poll(&watched, 1, int(std::max<qint64>(0, left.count()))) <= 0)
        return Outcome::Timeout;
    char chunk[4096];
    const ssize_t got = ::read(m_fd.get(), chunk, sizeof chunk);
    if (got > 0) {
        m_buffer.append(chunk, got);
        m_lastArrival = Clock::now();
        return Outcome::Line;
    }
    return got < 0 && errno == ECONNRESET ? Outcome::Reset : Outcome::Closed;
}

PlainLink::Reading PlainLink::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end >= 0) {
            // Lines that came in one chunk share its arrival time.
            Reading reading{Outcome::Line, m_buffer.left(end), m_lastArrival};
            m_buffer.remove(0, end + 2);
            return reading;
        }
        const Outcome outcome = receive(deadline);
        if (outcome != Outcome::Line)
            return {outcome, {}, Clock::now()};
    }
}

QList<QByteArray> PlainLink::linesFor(std::chrono::milliseconds duration)
{
    const auto deadline = Clock::now() + duration;
    QList<QByteArray> lines;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const Reading reading = readLine(std::max(left, std::chrono::milliseconds(0)));
        if (reading.outcome != Outcome::Line)
            return lines;
        lines.append(reading.line);
    }
}

bool PlainLink::waitForLine(const QByteArray &text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const Reading reading = readLine(left);
        if (reading.outcome != Outcome::Line)
            return false;
        // Lines before the wanted one are used up and cannot be read again.
        if (reading.line == text)
            return true;
    }
    return false;
}

void PlainLink::drain()
{
    // With the deadline at now, each round takes only what is already there.
    while (receive(Clock::now()) == Outcome::Line) {
    }
    m_buffer.clear();
}

bool PlainLink::staysQuietFor(std::chrono::milliseconds duration)
{
    drain();
    // Only a timeout counts as quiet; a link that ended does not.
    return receive(Clock::now() + duration) == Outcome::Timeout;
}
