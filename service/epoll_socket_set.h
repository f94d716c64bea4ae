#pragma once

#include "platform/posix/unique_fd.h"

#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Many sockets behind socket notifiers of their own. The event loop polls every socket it
// watches on every wake-up, which with hundreds of device links costs more than the lines they
// carry; the sockets of this set sit in epoll instances instead, and a wake-up costs per ready
// socket. Level-triggered: a socket stays ready until its member has taken what is there.
//
// Devices print their lines one at a time, and a wake-up per line costs far more than the line.
// So after a wake-up the set lets ready sockets gather for `gatherInterval` and then serves them
// all in one round, and goes on serving rounds at that pace while input keeps coming; only a
// round that finds nothing goes back to waking on the first ready socket. The pace comes from a
// timer descriptor of its own: the event loop's timer list, long with the device timers, is
// dear to re-arm many times a second. A member that waits for an answer it must act on at once
// (an acknowledgement that releases the next byte) is marked prompt and served as soon as it is
// ready.
//
// Each round serves a bounded number of ready sockets and returns to the event loop, so timers,
// signals and other sockets get their turn in between.
class EpollSocketSet : public QObject
{
    Q_OBJECT

public:
    // What the owner of a socket is told: the epoll event bits that are ready.
    using Handler = std::function<void(std::uint32_t events)>;

    static constexpr int eventsPerRound = 64;
    static constexpr std::chrono::milliseconds gatherInterval{10};

    explicit EpollSocketSet(QObject *parent = nullptr);
    ~EpollSocketSet() override;

    // Waits for the events (EPOLLIN, EPOLLOUT) on the descriptor and tells the handler; errors
    // and hang-ups are always reported. A new member is not prompt. False with errno set when
    // the descriptor cannot be watched.
    bool watch(int fd, std::uint32_t events, Handler handler);
    // Replaces the events a watched descriptor waits for.
    bool setEvents(int fd, std::uint32_t events);
    // A prompt member is served as soon as it is ready, the others after the gathering.
    bool setPrompt(int fd, bool prompt);
    bool isPrompt(int fd) const;
    bool watches(int fd) const { return member(fd) != nullptr; }
    // Before the descriptor is closed. Events already taken for it are not delivered.
    void unwatch(int fd);
    qsizetype size() const { return size_; }

private:
    struct Entry
    {
        Handler handler;
        std::uint32_t generation = 0;
        std::uint32_t events = 0;
        bool prompt = false;
        bool watched = false;
    };
    // One epoll instance and the notifier that tells when one of its sockets is ready.
    struct Poller
    {
        UniqueFd epoll;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    // The entry of a watched descriptor, or null.
    Entry *member(int fd);
    const Entry *member(int fd) const;
    Poller &pollerOf(const Entry &entry) { return entry.prompt ? prompt_ : gathered_; }
    // Serves what is ready, up to `eventsPerRound`; returns how many events were taken.
    int serveRound(Poller &poller);
    void gatheredReady();
    void serveGathered();
    // Rounds every `gatherInterval` from now on, or none.
    void setPace(bool on);

    Poller gathered_;
    Poller prompt_;
    UniqueFd pace_;
    std::unique_ptr<QSocketNotifier> paceNotifier_;
    bool roundQueued_ = false;
    // Indexed by descriptor: descriptors are small numbers, and a lookup per ready socket is
    // then a plain index instead of a hash and a pointer chase.
    std::vector<Entry> members_;
    qsizetype size_ = 0;
    std::uint32_t nextGeneration_ = 0;
};
