/*
 * Fans published bytes out to TCP viewers through one I/O thread that sleeps in poll on the
 * listener, an eventfd and the viewer sockets. publish appends to each viewer's queued text under
 * mutex_ and signals the eventfd; the thread later swaps that text into the viewer's sending
 * buffer and sends it with the lock released. Failing viewers are only marked overflowed or gone
 * where the trouble is found, and preparePoll erases them at the start of the next round. stop
 * sets stopping_, wakes the thread and joins it, after the thread has made a last sending attempt
 * and closed the sockets.
 */
#include "platform/logging/log_broadcaster.h"

#include <cerrno>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>

namespace logging {

namespace {

// An accept error that does not go away by itself (no descriptors, no memory) pauses accepting
// for this long instead of spinning on the ready listener.
constexpr int acceptPauseMs = 100;
constexpr int readsPerRound = 16;

std::string errnoText(int error = errno)
{
    return std::generic_category().message(error);
}

UniqueFd listenOn(const std::string &address, std::uint16_t port)
{
    const auto failure = [&](const std::string &reason) {
        return LogOutputError("cannot listen on " + address + " port " + std::to_string(port) +
                              ": " + reason);
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The address is parsed and never looked up, so a host name fails with EAI_NONAME instead of
    // waiting on DNS.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (const int rc = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
        rc != 0)
        throw failure(rc == EAI_NONAME ? "not a numeric address" : ::gai_strerror(rc));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);

    UniqueFd fd(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        throw failure(errnoText());
    // Lets a restarted program listen again while old viewer connections linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd.get(), found->ai_addr, found->ai_addrlen) != 0 ||
        ::listen(fd.get(), SOMAXCONN) != 0)
        throw failure(errnoText());
    return fd;
}

// Reads the port back from the bound socket, since with port 0 the kernel picks it during bind.
std::uint16_t localPort(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw LogOutputError("cannot read the listening port: " + errnoText());
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
}

UniqueFd makeWakeUp()
{
    UniqueFd fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!fd)
        throw LogOutputError("cannot create the wake-up descriptor: " + errnoText());
    return fd;
}

// A viewer that fell too far behind loses its connection at once, unsent data included.
void resetConnection(int socket)
{
    // A linger time of zero makes the later close send a reset; setting it closes nothing yet.
    const linger abortive{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

// These errors end one accept round without a pause: either nothing is waiting or one attempt
// failed, and poll reports the listener again if more connections are waiting.
bool isTransient(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED ||
           error == EPROTO;
}

} // namespace

LogBroadcaster::LogBroadcaster(const std::string &address, std::uint16_t port,
                               std::size_t queueLimit,
                               std::shared_ptr<std::atomic<std::size_t>> tally)
    : queueLimit_(queueLimit)
    , listener_(listenOn(address, port))
    , wakeUp_(makeWakeUp())
    , port_(localPort(listener_.get()))
    , tally_(std::move(tally))
{
    thread_ = std::thread(&LogBroadcaster::run, this);
}

void LogBroadcaster::setViewerCount(std::size_t count)
{
    viewerCount_.store(count, std::memory_order_relaxed);
    if (tally_)
        tally_->store(count, std::memory_order_relaxed);
}

LogBroadcaster::~LogBroadcaster()
{
    stop();
}

void LogBroadcaster::publish(std::string_view bytes)
{
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        for (Viewer &viewer : viewers_) {
            if (viewer.overflowed)
                continue;
            // Text already moved to sending is not counted. With the default limit of 1048576, a
            // queue of 1048500 bytes and a line of 100 would make 1048600, so the viewer is
            // marked; exactly 1048576 still fits.
            if (viewer.queued.size() + bytes.size() > queueLimit_) {
                viewer.overflowed = true;
                // Swapping with a temporary gives the memory back now; clear would normally keep
                // the capacity.
                std::string().swap(viewer.queued);
            } else {
                viewer.queued.append(bytes);
            }
            queued = true;
        }
    }
    if (queued)
        wakeIoThread();
}

std::size_t LogBroadcaster::viewerCount() const
{
    return viewerCount_.load(std::memory_order_relaxed);
}

void LogBroadcaster::stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    wakeIoThread();
    thread_.join();
}

void LogBroadcaster::wakeIoThread()
{
    // One pending signal is enough: later publishers skip the system call until the thread has
    // drained it.
    if (wakePending_.exchange(true))
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp_.get(), &one, sizeof one);
}

void LogBroadcaster::drainWakeUps()
{
    std::uint64_t count = 0;
    // Read before clearing the flag: in the other order this read could swallow a new signal while
    // the flag stays set, and no later publish would wake the thread. Text queued in between is
    // still seen, as preparePoll runs before the next poll.
    [[maybe_unused]] const ssize_t read = ::read(wakeUp_.get(), &count, sizeof count);
    wakePending_ = false;
}

void LogBroadcaster::run()
{
    std::vector<pollfd> fds;
    std::vector<Viewer *> polled;
    bool acceptPaused = false;
    while (!stopping_) {
        preparePoll(fds, polled);
        if (acceptPaused)
            fds[0].events = 0;
        if (::poll(fds.data(), fds.size(), acceptPaused ? acceptPauseMs : -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            drainWakeUps();
        if (stopping_)
            break;
        // While paused the listener is not polled for input, so POLLIN is absent, the flag clears
        // and the next round tries accepting again.
        acceptPaused = (fds[0].revents & POLLIN) && !acceptViewers();
        for (std::size_t i = 0; i < polled.size(); ++i)
            if (fds[i + 2].revents != 0)
                serve(*polled[i], fds[i + 2].revents);
    }
    sendAndCloseAll();
}

// Drops the viewers that left or fell behind and lists the descriptors to wait on: the
// listener, the wake-up and every viewer (for output only while it has something to send).
void LogBroadcaster::preparePoll(std::vector<pollfd> &fds, std::vector<Viewer *> &polled)
{
    fds.assign({{listener_.get(), POLLIN, 0}, {wakeUp_.get(), POLLIN, 0}});
    polled.clear();
    std::lock_guard lock(mutex_);
    for (auto it = viewers_.begin(); it != viewers_.end();) {
        if (it->overflowed)
            resetConnection(it->socket.get());
        if (it->overflowed || it->gone) {
            it = viewers_.erase(it);
            continue;
        }
        // Asking for POLLOUT without output would make poll return at once for every writable
        // socket.
        const bool hasOutput = it->sent < it->sending.size() || !it->queued.empty();
        fds.push_back({it->socket.get(), short(POLLIN | (hasOutput ? POLLOUT : 0)), 0});
        // Pointers into a std::list stay valid while acceptViewers appends to it.
        polled.push_back(&*it);
        ++it;
    }
    setViewerCount(viewers_.size());
}

// Returns false when accepting must pause because of a lasting error.
bool LogBroadcaster::acceptViewers()
{
    for (;;) {
        UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket) {
            return isTransient(errno);
        }
        // Lines go out as they come; the batching happens in the queue.
        const int on = 1;
        ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard lock(mutex_);
        viewers_.emplace_back(std::move(socket));
        setViewerCount(viewers_.size());
    }
}

void LogBroadcaster::serve(Viewer &viewer, short events)
{
    if (events & (POLLERR | POLLNVAL)) {
        viewer.gone = true;
        return;
    }
    if (events & (POLLIN | POLLHUP))
        discardInput(viewer);
    if (!viewer.gone && (events & POLLOUT))
        sendQueued(viewer);
}

// Viewers have nothing to say; reading shows when they hang up.
void LogBroadcaster::discardInput(Viewer &viewer)
{
    char buffer[4096];
    // At most 16 reads of 4096 bytes, 65536 in all, so one talkative viewer cannot hold up the
    // rest; poll reports what is left.
    for (int round = 0; round < readsPerRound; ++round) {
        const ssize_t n = ::recv(viewer.socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the viewer closed its sending side, which counts as leaving; EAGAIN just
        // means the input is used up.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            viewer.gone = true;
        return;
    }
}

void LogBroadcaster::sendQueued(Viewer &viewer)
{
    // New text is taken only once the current batch is finished, which keeps the order. If 300 of
    // 500 bytes went out, sent is 300 and the next call resumes there.
    if (viewer.sent == viewer.sending.size()) {
        std::lock_guard lock(mutex_);
        viewer.sending.swap(viewer.queued);
        viewer.queued.clear();
        viewer.sent = 0;
    }
    while (viewer.sent < viewer.sending.size()) {
        // MSG_NOSIGNAL makes a closed connection an EPIPE error here instead of a SIGPIPE that
        // could end the process.
        const ssize_t n = ::send(viewer.socket.get(), viewer.sending.data() + viewer.sent,
                                 viewer.sending.size() - viewer.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            viewer.sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        viewer.gone = true;
        return;
    }
}

// Runs on the I/O thread after its loop, so the port is released before the join in stop returns.
void LogBroadcaster::sendAndCloseAll()
{
    std::vector<pollfd> fds;
    std::vector<Viewer *> polled;
    preparePoll(fds, polled);
    for (Viewer *viewer : polled) {
        // The first call may only finish the batch in flight; the second takes the rest.
        sendQueued(*viewer);
        if (!viewer->gone)
            sendQueued(*viewer);
    }
    std::lock_guard lock(mutex_);
    viewers_.clear();
    setViewerCount(0);
    listener_.reset();
}

} // namespace logging
