/*
 * Gives the logging tests their tools: a TCP client that reads log lines, a socket that occupies a
 * port, a capture of stderr, and helpers to split, parse and wait. The client gathers bytes in a
 * buffer through receiveMore, and its public calls take lines from that buffer or empty it, under
 * a deadline. The sockets and file descriptors are held by owning members.
 */
#include "log_test_support.h"

#include <QRegularExpression>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace logging_test {

namespace {

sockaddr_in loopbackAddress(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

// A failed connect leaves the viewer without a socket, and reads then return at once with nothing.
// The buffer size is set before connecting because TCP settles its window scaling during the
// handshake.
LogViewer::LogViewer(quint16 port, int receiveBuffer)
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (receiveBuffer > 0)
        ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const sockaddr_in address = loopbackAddress(port);
    if (::connect(socket_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        socket_.reset();
}

// Waits for one portion of data and appends it. False means that the time is up, the wait failed
// or the link has ended; closed_ tells the last case from the others.
bool LogViewer::receiveMore(std::chrono::steady_clock::time_point deadline)
{
    if (closed_ || !socket_)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd fd{socket_.get(), POLLIN, 0};
    if (::poll(&fd, 1, int(left.count())) <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::recv(socket_.get(), chunk, sizeof chunk, 0);
    // Zero is an orderly end and a negative result an error such as a reset; both count as closed.
    // Lines already in the buffer can still be read.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, std::size_t(n));
    return true;
}

std::optional<std::string> LogViewer::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The buffer is searched before the socket is touched, since one receive may bring several
    // lines, or only part of one. The line keeps its '\n'.
    for (;;) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end + 1);
            buffer_.erase(0, end + 1);
            received_.push_back(line);
            return line;
        }
        if (!receiveMore(deadline))
            return std::nullopt;
    }
}

// Compares only the end of a line, so the time and level before the text do not matter. The lines
// passed over are used up, and the timeout applies to each line, not to the whole search.
bool LogViewer::skipUntil(const std::string &text, std::chrono::milliseconds timeout)
{
    while (const auto line = readLine(timeout))
        if (line->ends_with(text + "\r\n"))
            return true;
    return false;
}

bool LogViewer::waitForClose(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // What was sent before the close has to be drained first, or the end would not be seen. The
    // data is thrown away, so readLine cannot return it afterwards.
    while (receiveMore(deadline))
        buffer_.clear();
    return closed_;
}

// Holds a listening socket on a port the system chose, so another listener on that address and
// port fails while this object lives. port_ is set only when all three calls succeed.
PortBlocker::PortBlocker()
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(socket_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(socket_.get(), 1) == 0 &&
        ::getsockname(socket_.get(), reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

StderrCapture::StderrCapture()
    : file_(::memfd_create("stderr", MFD_CLOEXEC))
    , savedStderr_(::dup(STDERR_FILENO))
{
    // Text still buffered belongs to the old stderr and must leave before the descriptor is
    // switched; the destructor flushes for the same reason, the other way round.
    std::fflush(stderr);
    ::dup2(file_.get(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    ::dup2(savedStderr_.get(), STDERR_FILENO);
}

std::string StderrCapture::text() const
{
    std::fflush(stderr);
    std::string text;
    char chunk[65536];
    off_t offset = 0;
    // pread uses its own offset. Moving the file's shared position instead would make later stderr
    // output land in the wrong place.
    for (ssize_t n; (n = ::pread(file_.get(), chunk, sizeof chunk, offset)) > 0; offset += n)
        text.append(chunk, std::size_t(n));
    return text;
}

// Accepts a line only in its full form: "17.12.2026 04:05:06.007, info, am starten" and then
// lineEnd. If lineEnd is "\n" but the line ends in "\r\n", the '\r' stays in the body and the
// pattern refuses it.
std::optional<Entry> parseEntry(const std::string &line, const std::string &lineEnd)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}), ([a-z]+), ([^\r\n]*)$)"));
    if (!line.ends_with(lineEnd))
        return std::nullopt;
    const QString body = QString::fromStdString(line.substr(0, line.size() - lineEnd.size()));
    const QRegularExpressionMatch parts = form.match(body);
    if (!parts.hasMatch())
        return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(parts.captured(1), QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
    // The pattern checks digits only, so a day such as 99.99.2026 gets this far and is refused
    // here.
    if (!time.isValid())
        return std::nullopt;
    return Entry{time, parts.captured(2).toStdString(), parts.captured(3).toStdString()};
}

} // namespace logging_test

namespace logging_test {

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // Line ends stay with their lines, and a last line without one is kept: "a\nb" gives "a\n"
        // and "b". An empty text gives no lines.
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it gets at least one try even with a timeout of
    // zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace logging_test
