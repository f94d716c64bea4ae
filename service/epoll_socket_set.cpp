#include "service/epoll_socket_set.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <sys/epoll.h>

namespace {

// The descriptor and the generation of its entry, so that an event taken for a descriptor that
// was closed and reused meanwhile reaches nobody.
std::uint64_t tag(int fd, std::uint32_t generation)
{
    return (std::uint64_t(generation) << 32) | std::uint32_t(fd);
}

} // namespace

EpollSocketSet::EpollSocketSet(QObject *parent)
    : QObject(parent)
    , epoll_(::epoll_create1(EPOLL_CLOEXEC))
{
    if (!epoll_)
        throw std::runtime_error("epoll_create1 failed");
    notifier_ = std::make_unique<QSocketNotifier>(epoll_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &EpollSocketSet::serveRound);
}

EpollSocketSet::~EpollSocketSet() = default;

bool EpollSocketSet::watch(int fd, std::uint32_t events, Handler handler)
{
    const auto found = members_.find(fd);
    const bool known = found != members_.end();
    // A new generation: events taken for the descriptor's earlier handler reach nobody.
    const std::uint32_t generation = ++nextGeneration_;
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag(fd, generation);
    if (::epoll_ctl(epoll_.get(), known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0)
        return false;
    members_[fd] = Entry{std::move(handler), generation, events};
    return true;
}

bool EpollSocketSet::setEvents(int fd, std::uint32_t events)
{
    const auto found = members_.find(fd);
    if (found == members_.end()) {
        errno = ENOENT;
        return false;
    }
    if (found->second.events == events)
        return true;
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag(fd, found->second.generation);
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &event) != 0)
        return false;
    found->second.events = events;
    return true;
}

void EpollSocketSet::unwatch(int fd)
{
    if (members_.erase(fd) > 0)
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
}

void EpollSocketSet::serveRound()
{
    std::array<epoll_event, eventsPerRound> ready;
    int count = 0;
    do {
        count = ::epoll_wait(epoll_.get(), ready.data(), int(ready.size()), 0);
    } while (count < 0 && errno == EINTR);
    for (int i = 0; i < count; ++i) {
        const int fd = int(std::uint32_t(ready[size_t(i)].data.u64));
        const auto generation = std::uint32_t(ready[size_t(i)].data.u64 >> 32);
        // Looked up at delivery: an earlier member of this round may have closed this one.
        const auto found = members_.find(fd);
        if (found == members_.end() || found->second.generation != generation)
            continue;
        // A copy: the handler may unwatch its descriptor, which drops the entry.
        const Handler handler = found->second.handler;
        handler(ready[size_t(i)].events);
    }
}
