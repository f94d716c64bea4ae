/*
 * Measures the cost of reading by doing it in one thread: start() launches run(), which connects
 * the sockets one after another and then stays in read() until stop() raises the flag. The socket
 * list and the epoll descriptor have no lock, so stop() touches them only after the join. Progress
 * reaches the caller through atomics alone.
 */
#include "io_floor_reader.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr long batchNs = 10'000'000;

// Connects while the socket is still blocking, so success means an established connection. The
// caller owns the descriptor; on -1 nothing is left open.
int connectLoopback(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Carries into the seconds, since clock_nanosleep rejects a tv_nsec of a full second or more:
// 995,000,000 + 10,000,000 becomes 5,000,000 and one second more.
void addNs(timespec &t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        ++t.tv_sec;
    }
}

// An input line "E1 (Te+)  21.5°C": the value follows the closing parenthesis.
double lineValue(const char *line, std::size_t length)
{
    // The blank at index 2 tells "E1 (Te )" from the clock line "E14:05", which has a digit there
    // and yields 0.
    if (length < 3 || line[0] != 'E' || line[2] != ' ')
        return 0;
    const void *close = std::memchr(line, ')', length);
    return close ? std::strtod(static_cast<const char *>(close) + 1, nullptr) : 0;
}

} // namespace

IoFloorReader::~IoFloorReader()
{
    stop();
}

void IoFloorReader::start(std::vector<std::uint16_t> ports)
{
    thread_ = std::thread([this, ports = std::move(ports)] { run(ports); });
}

void IoFloorReader::stop()
{
    // Flag, join, close, in this order: closing earlier would pull the descriptors from under the
    // running thread. A second call finds nothing left to do.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    for (const int fd : sockets_)
        ::close(fd);
    sockets_.clear();
    if (epoll_ >= 0)
        ::close(epoll_);
    epoll_ = -1;
}

double IoFloorReader::cpuSeconds() const
{
    clockid_t clock{};
    timespec t{};
    // A joined thread has no CPU clock, so this gives 0 before start() and after stop(); take the
    // figure while the thread is still held.
    if (!thread_.joinable() ||
        pthread_getcpuclockid(const_cast<std::thread &>(thread_).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void IoFloorReader::run(const std::vector<std::uint16_t> &ports)
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    for (const std::uint16_t port : ports) {
        const int fd = epoll_ < 0 || stopping_ ? -1 : connectLoopback(port);
        if (fd < 0) {
            connected_ = -1;
            return;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        // The event carries the index the socket is about to get, which read() also uses for its
        // unfinished line.
        event.data.u32 = std::uint32_t(sockets_.size());
        sockets_.push_back(fd);
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        ++connected_;
    }
    read();
}

void IoFloorReader::read()
{
    std::vector<std::string> pending(sockets_.size());
    std::vector<epoll_event> ready(sockets_.size());
    char buffer[65536];
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!stopping_) {
        addNs(next, batchNs);
        // Deadlines are absolute, so the time a pass takes does not add to the period.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const int count = ::epoll_wait(epoll_, ready.data(), int(ready.size()), 0);
        std::int64_t lines = 0;
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t index = ready[size_t(i)].data.u32;
            const ssize_t got = ::recv(sockets_[index], buffer, sizeof buffer, 0);
            if (got <= 0) {
                // A closed or failed socket leaves the epoll set, or it would be reported ready on
                // every pass. It stays in the list, which keeps the indexes valid and lets stop()
                // close it.
                if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, sockets_[index], nullptr);
                continue;
            }
            std::string &rest = pending[index];
            rest.append(buffer, size_t(got));
            std::size_t from = 0;
            for (std::size_t end = rest.find("\r\n"); end != std::string::npos;
                 end = rest.find("\r\n", from)) {
                sum += lineValue(rest.data() + from, end - from);
                ++lines;
                from = end + 2;
            }
            // What follows the last CR LF waits for the next recv: after "E1 (Te ) 21.5C\r\nE2 (p"
            // only "E2 (p" remains.
            rest.erase(0, from);
        }
        lines_.fetch_add(lines, std::memory_order_relaxed);
        // Load and store suffice without an atomic add because only this thread writes the sum.
        valueSum_.store(valueSum_.load(std::memory_order_relaxed) + sum, std::memory_order_relaxed);
    }
}
