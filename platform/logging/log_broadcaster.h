#pragma once

#include "platform/posix/unique_fd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct pollfd;

namespace logging {

struct LogOutputError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Sends every published line to every connected log viewer over TCP. Writers only append to a
// bounded queue per viewer; one thread accepts viewers, sends and notices disconnects, so a slow
// or stalled viewer never holds up a writer. A viewer whose queue would grow beyond the bound is
// disconnected (with a reset) instead of being sent a log with silent gaps; it may reconnect.
// A viewer receives every line published after the thread has accepted it.
class LogBroadcaster
{
public:
    static constexpr std::size_t defaultQueueLimit = 1024 * 1024;

    // Listens on the numeric address (IPv4 or IPv6) and port, 0 choosing a free one. Throws
    // LogOutputError with the reason when it cannot.
    // The optional tally follows viewerCount() (and is zero once stopped), so that an owner
    // that replaces its broadcaster can ask about viewers without holding on to one.
    LogBroadcaster(const std::string &address, std::uint16_t port,
                   std::size_t queueLimit = defaultQueueLimit,
                   std::shared_ptr<std::atomic<std::size_t>> tally = nullptr);
    ~LogBroadcaster();
    LogBroadcaster(const LogBroadcaster &) = delete;
    LogBroadcaster &operator=(const LogBroadcaster &) = delete;

    std::uint16_t port() const { return port_; }
    // Viewers accepted and not yet found gone. Cheap enough to ask before every entry.
    std::size_t viewerCount() const;

    // Queues the bytes for every viewer; never waits on the network. Thread-safe.
    void publish(std::string_view bytes);

    // Sends what the viewers take without waiting, then closes them and the listening socket.
    // Later publishing does nothing.
    void stop();

private:
    void setViewerCount(std::size_t count);
    struct Viewer
    {
        explicit Viewer(UniqueFd s)
            : socket(std::move(s))
        {}
        UniqueFd socket;
        std::string queued;      // guarded by mutex_
        bool overflowed = false; // guarded by mutex_
        std::string sending;     // the I/O thread's own
        std::size_t sent = 0;
        bool gone = false;
    };

    void run();
    void wakeIoThread();
    void drainWakeUps();
    void preparePoll(std::vector<pollfd> &fds, std::vector<Viewer *> &polled);
    bool acceptViewers();
    void serve(Viewer &viewer, short events);
    void discardInput(Viewer &viewer);
    void sendQueued(Viewer &viewer);
    void sendAndCloseAll();

    const std::size_t queueLimit_;
    UniqueFd listener_;
    UniqueFd wakeUp_;
    std::uint16_t port_ = 0;
    std::atomic<bool> wakePending_ = false;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    // Only the I/O thread adds and removes viewers, under mutex_; writers touch their queues.
    std::list<Viewer> viewers_;
    std::atomic<std::size_t> viewerCount_ = 0;
    const std::shared_ptr<std::atomic<std::size_t>> tally_;
    std::thread thread_;
};

} // namespace logging
