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

bool EpollSocketSet::watch(int fd, std::uint32_t events, Member *member)
{
    const auto found = members_.find(fd);
    if (found != members_.end() && found->second.member == member && found->second.events == events)
        return true;
    const bool known = found != members_.end();
    const std::uint32_t generation = known ? found->second.generation : ++nextGeneration_;
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag(fd, generation);
    if (::epoll_ctl(epoll_.get(), known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0)
        return false;
    members_[fd] = Entry{member, generation, events};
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
        found->second.member->socketEvents(ready[size_t(i)].events);
    }
}
