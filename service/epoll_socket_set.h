#pragma once

#include "platform/posix/unique_fd.h"

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

// Many sockets behind one QSocketNotifier. The event loop polls every socket it watches on
// every wake-up, which with hundreds of device links costs more than the lines they carry; the
// sockets of this set sit in one epoll instance instead, and a wake-up costs per ready socket.
// Level-triggered: a socket stays ready until its member has taken what is there. Each round
// serves a bounded number of ready sockets and returns to the event loop, so timers, signals
// and other sockets get their turn in between.
class EpollSocketSet : public QObject
{
    Q_OBJECT

public:
    // What the owner of a socket is told: the epoll event bits that are ready.
    using Handler = std::function<void(std::uint32_t events)>;

    static constexpr int eventsPerRound = 64;

    explicit EpollSocketSet(QObject *parent = nullptr);
    ~EpollSocketSet() override;

    // Waits for the events (EPOLLIN, EPOLLOUT) on the descriptor and tells the handler; errors
    // and hang-ups are always reported. False with errno set when the descriptor cannot be
    // watched.
    bool watch(int fd, std::uint32_t events, Handler handler);
    // Replaces the events a watched descriptor waits for.
    bool setEvents(int fd, std::uint32_t events);
    bool watches(int fd) const { return members_.contains(fd); }
    // Before the descriptor is closed. Events already taken for it are not delivered.
    void unwatch(int fd);
    qsizetype size() const { return qsizetype(members_.size()); }

private:
    struct Entry
    {
        Handler handler;
        std::uint32_t generation = 0;
        std::uint32_t events = 0;
    };

    void serveRound();

    UniqueFd epoll_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unordered_map<int, Entry> members_;
    std::uint32_t nextGeneration_ = 0;
};
