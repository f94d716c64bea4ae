/*
 * Feeds two epoll instances into the Qt event loop and calls the handler stored for a ready
 * descriptor. Prompt members are served as soon as their instance is readable. Gathered ones first
 * start a periodic timer, whose ticks serve them in rounds until a round finds nothing; then the
 * timer stops and the notifier is armed again. members_ is indexed by descriptor and records a
 * member's handler, instance, mask and generation; watch(), setEvents() and setPrompt() change it
 * only after epoll accepted the new registration.
 */
#include "service/epoll_socket_set.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/timerfd.h>

namespace {

// The descriptor and the generation of its entry, so that an event taken for a descriptor that
// was closed and reused meanwhile reaches nobody.
std::uint64_t tag(int fd, std::uint32_t generation)
{
    // Generation 3 and descriptor 7 give 0x0000000300000007, which serveRound() splits again. The
    // cast of fd to 32 unsigned bits keeps the upper half free for the generation.
    return (std::uint64_t(generation) << 32) | std::uint32_t(fd);
}

} // namespace

EpollSocketSet::EpollSocketSet(QObject *parent)
    : QObject(parent)
{
    for (Poller *poller : {&gathered_, &prompt_}) {
        poller->epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
        if (!poller->epoll)
            throw std::runtime_error("epoll_create1 failed");
        poller->notifier =
            std::make_unique<QSocketNotifier>(poller->epoll.get(), QSocketNotifier::Read);
    }
    connect(gathered_.notifier.get(), &QSocketNotifier::activated, this,
            &EpollSocketSet::gatheredReady);
    connect(prompt_.notifier.get(), &QSocketNotifier::activated, this,
            [this] { serveRound(prompt_); });
    pace_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!pace_)
        throw std::runtime_error("timerfd_create failed");
    paceNotifier_ = std::make_unique<QSocketNotifier>(pace_.get(), QSocketNotifier::Read);
    paceNotifier_->setEnabled(false);
    connect(paceNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        // The read takes the expiration count and leaves the timer unreadable until the next tick,
        // so several ticks missed while the loop was busy cost one round.
        if (::read(pace_.get(), &expirations, sizeof expirations) > 0)
            serveGathered();
    });
}

EpollSocketSet::~EpollSocketSet() = default;

EpollSocketSet::Entry *EpollSocketSet::member(int fd)
{
    if (fd < 0 || size_t(fd) >= members_.size() || !members_[size_t(fd)].watched)
        return nullptr;
    // The pointer holds until watch() enlarges members_, which may move the entries.
    return &members_[size_t(fd)];
}

const EpollSocketSet::Entry *EpollSocketSet::member(int fd) const
{
    return const_cast<EpollSocketSet *>(this)->member(fd);
}

bool EpollSocketSet::watch(int fd, std::uint32_t events, Handler handler)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    const Entry *found = member(fd);
    const bool known = found != nullptr;
    // A new generation: events taken for the descriptor's earlier handler reach nobody.
    const std::uint32_t generation = ++nextGeneration_;
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag(fd, generation);
    if (known && found->prompt) {
        // A new member starts gathered.
        if (::epoll_ctl(gathered_.epoll.get(), EPOLL_CTL_ADD, fd, &event) != 0)
            return false;
        ::epoll_ctl(prompt_.epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    } else if (::epoll_ctl(gathered_.epoll.get(), known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd,
                           &event) != 0) {
        return false;
    }
    // Reached only when epoll has taken the descriptor, so a failed watch() leaves an earlier
    // entry as it was.
    if (size_t(fd) >= members_.size())
        members_.resize(size_t(fd) + 1);
    if (!known)
        ++size_;
    members_[size_t(fd)] = Entry{std::move(handler), generation, events, false, true};
    return true;
}

bool EpollSocketSet::setEvents(int fd, std::uint32_t events)
{
    Entry *found = member(fd);
    if (!found) {
        errno = ENOENT;
        return false;
    }
    if (found->events == events)
        return true;
    epoll_event event{};
    event.events = events;
    // EPOLL_CTL_MOD replaces the tag along with the mask, so the tag is given again.
    event.data.u64 = tag(fd, found->generation);
    if (::epoll_ctl(pollerOf(*found).epoll.get(), EPOLL_CTL_MOD, fd, &event) != 0)
        return false;
    found->events = events;
    return true;
}

bool EpollSocketSet::setPrompt(int fd, bool prompt)
{
    Entry *found = member(fd);
    if (!found) {
        errno = ENOENT;
        return false;
    }
    Entry &entry = *found;
    if (entry.prompt == prompt)
        return true;
    epoll_event event{};
    event.events = entry.events;
    // The generation stays the same, so that an event already taken from the former instance is
    // still delivered after the move.
    event.data.u64 = tag(fd, entry.generation);
    Poller &from = pollerOf(entry);
    Poller &to = prompt ? prompt_ : gathered_;
    // Added to the new instance first: a failure leaves the member where it was.
    if (::epoll_ctl(to.epoll.get(), EPOLL_CTL_ADD, fd, &event) != 0)
        return false;
    ::epoll_ctl(from.epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    entry.prompt = prompt;
    return true;
}

bool EpollSocketSet::isPrompt(int fd) const
{
    const Entry *found = member(fd);
    return found && found->prompt;
}

// To be called while the descriptor is still open, because EPOLL_CTL_DEL refuses a closed one. The
// emptied slot stays in members_ for a later descriptor with the same number.
void EpollSocketSet::unwatch(int fd)
{
    Entry *found = member(fd);
    if (!found)
        return;
    ::epoll_ctl(pollerOf(*found).epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    *found = Entry{};
    --size_;
}

void EpollSocketSet::gatheredReady()
{
    // The instance stays ready until its sockets are served: quiet meanwhile.
    gathered_.notifier->setEnabled(false);
    setPace(true);
}

void EpollSocketSet::serveGathered()
{
    const int count = serveRound(gathered_);
    // A round with some events that is not full needs nothing here, as the pace goes on. An empty
    // one ends the pace; a socket that turns ready just after it still wakes the notifier, since
    // the instance stays readable until served.
    if (count == eventsPerRound) {
        // More may be ready: the next round follows once the other events have had their turn.
        if (!roundQueued_) {
            // A tick can come while a round is queued; the flag keeps further rounds from piling
            // up.
            roundQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    roundQueued_ = false;
                    serveGathered();
                },
                Qt::QueuedConnection);
        }
    } else if (count == 0) {
        setPace(false);
        gathered_.notifier->setEnabled(true);
    }
}

void EpollSocketSet::setPace(bool on)
{
    if (paceNotifier_->isEnabled() == on)
        return;
    itimerspec period{};
    if (on) {
        // tv_nsec must stay below one second, hence the split: 1500 ms would be 1 s and
        // 500'000'000 ns. The zero it_value left when `on` is false disarms the timer.
        const auto ns = std::chrono::nanoseconds(gatherInterval).count();
        period.it_interval.tv_sec = time_t(ns / 1'000'000'000);
        period.it_interval.tv_nsec = long(ns % 1'000'000'000);
        period.it_value = period.it_interval;
    }
    ::timerfd_settime(pace_.get(), 0, &period, nullptr);
    paceNotifier_->setEnabled(on);
}

int EpollSocketSet::serveRound(Poller &poller)
{
    std::array<epoll_event, eventsPerRound> ready;
    int count = 0;
    do {
        // Timeout 0, because the notifier or the timer has done the waiting and the event loop
        // must not block here.
        count = ::epoll_wait(poller.epoll.get(), ready.data(), int(ready.size()), 0);
    } while (count < 0 && errno == EINTR);
    for (int i = 0; i < count; ++i) {
        const int fd = int(std::uint32_t(ready[size_t(i)].data.u64));
        const auto generation = std::uint32_t(ready[size_t(i)].data.u64 >> 32);
        // Looked up at delivery: an earlier member of this round may have closed this one.
        const Entry *found = member(fd);
        if (!found || found->generation != generation)
            continue;
        // A copy: the handler may unwatch its descriptor, which drops the entry, or watch
        // another one, which may move every entry.
        const Handler handler = found->handler;
        handler(ready[size_t(i)].events);
    }
    return std::max(count, 0);
}
