#pragma once

#include "platform/posix/unique_fd.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace testing_support {

// A TCP proxy on loopback for links that go silent: it forwards every accepted connection to
// the target, and while paused it forwards nothing in either direction and closes nothing, as a
// stalled server or network would. New connections are still accepted while paused. Runs on a
// thread of its own, so it keeps working while the test's thread waits.
class PausableTcpProxy
{
public:
    explicit PausableTcpProxy(quint16 targetPort, QString targetHost = QStringLiteral("127.0.0.1"));
    ~PausableTcpProxy();
    PausableTcpProxy(const PausableTcpProxy &) = delete;
    PausableTcpProxy &operator=(const PausableTcpProxy &) = delete;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();
    quint16 port() const { return port_; }

    void pause();
    void resume();
    bool isPaused() const { return paused_.load(); }
    // A server that went away: while down, every forwarded connection is closed and new ones are
    // closed as soon as they are accepted; down() returns once the forwarded ones are closed.
    // up() forwards new connections again.
    void down();
    void up();
    // A link that breaks while the server stays: closes every forwarded connection once and
    // goes on accepting new ones.
    void dropLinks();
    // A server whose answers never arrive: while swallowing, what clients send still reaches the
    // server over the kept connections, and what the server answers is thrown away (a commit is
    // done on the server while the client never learns it). The streams are out of step
    // afterwards, so a test ends it with down(). pass() forwards answers again.
    void swallow();
    void pass();
    bool isSwallowing() const { return swallowing_.load(); }
    // Bytes of answers thrown away so far.
    qint64 swallowedBytes() const { return swallowed_.load(); }
    // Connections accepted so far.
    int acceptedCount() const { return accepted_.load(); }

private:
    void run(std::stop_token stop);
    void wake();
    // Wakes the proxy's thread and waits until it carried out the request.
    void waitApplied(quint64 request, const std::atomic<quint64> &applied);

    QString targetHost_;
    quint16 targetPort_;
    quint16 port_ = 0;
    UniqueFd listener_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> down_{false};
    std::atomic<int> accepted_{0};
    std::atomic<bool> swallowing_{false};
    std::atomic<quint64> downRequests_{0};
    std::atomic<quint64> downApplied_{0};
    std::atomic<quint64> dropRequests_{0};
    std::atomic<quint64> dropApplied_{0};
    std::atomic<qint64> swallowed_{0};
    std::jthread thread_;
};

} // namespace testing_support
