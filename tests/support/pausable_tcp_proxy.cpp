/*
 * Forwards TCP connections with one thread that runs a poll() loop over a listener, a wake-up pipe
 * and both sockets of each connection. The public methods only set atomic flags or raise request
 * counters and write to the pipe; run() reads them and alone touches the connections. Bytes move
 * through a Direction buffer, filled by readInto() and emptied by writeFrom(). start() builds the
 * pipe and listener before the thread, and the destructor stops and joins it.
 */
#include "pausable_tcp_proxy.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace testing_support {

namespace {

// readInto() and writeFrom() loop until the call would block; on a blocking socket they would hang
// the one thread that serves all connections.
void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One direction of a connection: bytes read from one side wait here until the other takes them.
struct Direction
{
    QByteArray pending;
    bool readEnded = false;  // the source sent its end
    bool writeEnded = false; // the end was passed on
};

struct Pair
{
    UniqueFd client;
    UniqueFd upstream;
    Direction up;   // client -> upstream
    Direction down; // upstream -> client
    bool broken = false;

    // Each direction ends on its own, so a client that has finished sending still gets the rest of
    // the answer.
    bool finished() const { return broken || (up.writeEnded && down.writeEnded); }
};

// Takes numeric IPv4 addresses only, since inet_pton() resolves no names; "localhost" fails. An
// empty UniqueFd means failure.
UniqueFd connectTo(const QString &host, quint16 port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        return {};
    // Connects while the socket still blocks; on a non-blocking one, connect() would return with
    // EINPROGRESS and be taken for a failure.
    if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return {};
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setNonBlocking(fd.get());
    return fd;
}

// Reads what `from` has into the direction's buffer; false when the connection broke.
bool readInto(int from, Direction &d)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n > 0) {
            d.pending.append(buffer, qsizetype(n));
            continue;
        }
        // Zero is an orderly end, not an error: what is pending must still be delivered.
        if (n == 0) {
            d.readEnded = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        // "Would block" means that everything available has been read; other errors, such as a
        // reset, break the connection.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Writes what is pending to `to`, then passes the end on once everything went out.
bool writeFrom(Direction &d, int to)
{
    while (!d.pending.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(to, d.pending.constData(), size_t(d.pending.size()), MSG_NOSIGNAL);
        if (n > 0) {
            // send() may take only part: of 100 pending bytes it takes 60, and the other 40 stay
            // at the front for the next round.
            d.pending.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    // Reached only with an empty buffer, so the end cannot overtake data; writeEnded keeps the
    // shutdown from being repeated.
    if (d.readEnded && !d.writeEnded) {
        ::shutdown(to, SHUT_WR);
        d.writeEnded = true;
    }
    return true;
}

// A socket is the source of one direction and the target of the other. Asking for POLLIN after the
// end, or for POLLOUT with nothing to send, would make poll() return at once again and again.
short interest(const Direction &readSide, const Direction &writeSide)
{
    short events = 0;
    if (!readSide.readEnded)
        events |= POLLIN;
    if (!writeSide.pending.isEmpty())
        events |= POLLOUT;
    return events;
}

} // namespace

PausableTcpProxy::PausableTcpProxy(quint16 targetPort, QString targetHost)
    : targetHost_(std::move(targetHost))
    , targetPort_(targetPort)
{}

PausableTcpProxy::~PausableTcpProxy()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        // Without the wake-up, poll() could sleep for up to a second before the loop sees the stop
        // request.
        wake();
        thread_.join();
    }
}

bool PausableTcpProxy::start()
{
    int pipeEnds[2];
    // Non-blocking ends let run() drain the pipe until it is empty and keep wake() from hanging on
    // a full one.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead_.reset(pipeEnds[0]);
    wakeWrite_.reset(pipeEnds[1]);
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address lets the system choose; getsockname() then fills in the port
    // that port() reports.
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), 64) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    setNonBlocking(fd.get());
    port_ = ntohs(address.sin_port);
    listener_ = std::move(fd);
    // Started last, because run() uses the pipe and listener from its first round.
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    return true;
}

void PausableTcpProxy::pause()
{
    paused_ = true;
    wake();
}

void PausableTcpProxy::resume()
{
    paused_ = false;
    wake();
}

void PausableTcpProxy::down()
{
    // Set before the counter is raised: run() reads the counter first and the flag after it, so a
    // round that reports this request has also seen the flag.
    down_ = true;
    // Back only once the proxy's thread closed what it forwarded: a request sent after down()
    // never reaches the server.
    waitApplied(++downRequests_, downApplied_);
}

void PausableTcpProxy::dropLinks()
{
    waitApplied(++dropRequests_, dropApplied_);
}

// Requests are numbered and run() publishes the highest number it has carried out: request 4 waits
// while applied is 3. The wait ends after 10 seconds at the latest, and at once when the proxy was
// not started.
void PausableTcpProxy::waitApplied(quint64 request, const std::atomic<quint64> &applied)
{
    wake();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (thread_.joinable() && applied.load() < request &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PausableTcpProxy::up()
{
    // Closed connections do not come back; clients have to connect again.
    down_ = false;
    wake();
}

void PausableTcpProxy::swallow()
{
    swallowing_ = true;
    wake();
}

void PausableTcpProxy::pass()
{
    swallowing_ = false;
    wake();
}

void PausableTcpProxy::wake()
{
    const char byte = 1;
    // A failed write to a full pipe does no harm, since the bytes already in it wake poll().
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.get(), &byte, 1);
}

void PausableTcpProxy::run(std::stop_token stop)
{
    std::list<Pair> pairs;
    while (!stop.stop_requested()) {
        const bool paused = paused_.load();
        std::vector<pollfd> fds{{wakeRead_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
        // While paused the connections are left out, as unread data would keep poll() from
        // sleeping.
        if (!paused) {
            for (const Pair &p : pairs) {
                fds.push_back({p.client.get(), interest(p.up, p.down), 0});
                fds.push_back({p.upstream.get(), interest(p.down, p.up), 0});
            }
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 1000) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead_.get(), drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (!client)
                    break;
                ++accepted_;
                if (down_.load())
                    continue; // closed at once
                UniqueFd upstream = connectTo(targetHost_, targetPort_);
                if (!upstream)
                    continue; // the client sees its connection closed
                // The listener's non-blocking mode does not pass to accepted sockets on Linux, so
                // it is set here.
                setNonBlocking(client.get());
                pairs.push_back(Pair{std::move(client), std::move(upstream), {}, {}, false});
            }
        }
        // Read before closing anything. If request 5 arrives after 4 was read, this round reports
        // only 4, and the next round handles 5.
        const quint64 downRequested = downRequests_.load();
        const quint64 dropRequested = dropRequests_.load();
        if (down_.load() || dropRequested != dropApplied_.load())
            pairs.clear(); // both ends closed
        downApplied_ = downRequested;
        dropApplied_ = dropRequested;
        // Comes after the closing step, so down() and dropLinks() also work while paused. The
        // second check catches a pause() made during poll().
        if (paused || paused_.load())
            continue; // nothing moves while paused, whatever poll saw
        const bool swallowing = swallowing_.load();
        // Tries every pair whatever poll() reported, which also serves connections accepted in
        // this round; idle ones just report "would block".
        for (Pair &p : pairs) {
            if (!readInto(p.client.get(), p.up) || !readInto(p.upstream.get(), p.down))
                p.broken = true;
            // Clears answers before writeFrom() sees them, including bytes left from before
            // swallow(). Requests still go up, and an end sent by the server is still passed on.
            if (swallowing && !p.down.pending.isEmpty()) {
                swallowed_ += p.down.pending.size();
                p.down.pending.clear();
            }
            if (p.broken || !writeFrom(p.up, p.upstream.get()) ||
                !writeFrom(p.down, p.client.get()))
                p.broken = true;
        }
        pairs.remove_if([](const Pair &p) { return p.finished(); });
    }
}

} // namespace testing_support
