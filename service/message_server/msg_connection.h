#pragma once

#include "platform/posix/unique_fd.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace msgserver {

struct ConnectionTiming
{
    int readTimeoutMs = 4800;
    // A socket that does not become writable for this long ends the connection.
    int sendTimeoutMs = 5000;
    // Read time-outs in a row that a connection survives; the next one closes it.
    int silentPeriodsAllowed = 5;
    // Bytes waiting for the writer; a client that lets more pile up is closed.
    std::size_t sendQueueLimit = 4 * 1024 * 1024;
    // Received texts handed over but not yet handled; the reader waits at this many.
    int unhandledTextLimit = 16;
};

// What a connection reports. Called on the connection's own threads (`failed` also in the
// thread that overfills the send queue); `ended` comes last, once, when both threads are done
// with the socket. Each received text must be answered with textHandled() once its receiver
// has dealt with it: the reader reads on only then.
struct ConnectionEvents
{
    std::function<void(const QString &text)> received;
    std::function<void(const QString &error)> failed;
    std::function<void(const QString &line)> debug;
    std::function<void()> ended;
};

// One client of the message server: a reader thread that cuts the byte stream into frames and
// keeps the link alive, and a writer thread with its own queue, so that sending never waits for
// the network. Closing wakes both threads at once, whatever they are blocked in.
//
// Both directions are bounded. The reader hands texts over and waits once unhandledTextLimit of
// them are not yet handled, so a client that sends faster than the service works is held back
// by TCP, not buffered. A client that lets more than sendQueueLimit bytes wait for it is
// closed.
class MsgConnection
{
public:
    // The reader never holds more than this many received bytes.
    static constexpr std::size_t receiveBufferSize = 64 * 1024;

    // Takes the connected socket (blocking mode) and starts both threads.
    MsgConnection(UniqueFd socket, QString remoteIP, ConnectionTiming timing,
                  ConnectionEvents events);
    // Closes and waits for both threads, which end promptly once the socket is shut down.
    ~MsgConnection();
    MsgConnection(const MsgConnection &) = delete;
    MsgConnection &operator=(const MsgConnection &) = delete;

    const QString &remoteIP() const { return remoteIP_; }

    // Queues one message (UTF-8) for the writer; an empty one goes out as a keep-alive.
    // Thread-safe; messages queued after the close are never sent.
    void send(const QByteArray &utf8);
    // The oldest text handed over was dealt with; the reader may go on. Thread-safe.
    void textHandled();
    // Queues several messages at once, so that the writer takes them together and sends them
    // in one write.
    void sendAll(const std::vector<QByteArray> &messages);
    // Waits until the writer has sent everything queued so far, the connection closed or the
    // deadline passed; true when all went out. For a stop that must not swallow its last words.
    bool waitUntilSent(std::chrono::steady_clock::time_point deadline);
    // Shuts the socket down; the reader reports `ended` soon after. Thread-safe.
    void close();

private:
    enum class Fill
    {
        Complete,
        TimedOut,
        Closed
    };

    void readFrames();
    void handleFrames();
    Fill fillTo(std::size_t count);
    std::size_t buffered() const { return end_ - begin_; }
    bool deliver(const char *payload, std::size_t size);

    void writeFrames();
    bool takeQueue(std::vector<QByteArray> &batch);
    QString writeAll(const QByteArray &bytes);
    void writerFailed(const QString &error);

    UniqueFd socket_;
    const QString remoteIP_;
    const ConnectionTiming timing_;
    const ConnectionEvents events_;
    std::atomic<bool> closing_{false};

    // Reader's own state.
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;

    std::mutex handOverMutex_;
    std::condition_variable handOverChanged_;
    int unhandledTexts_ = 0;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::vector<QByteArray> queue_;
    std::size_t queuedBytes_ = 0;
    bool stopWriter_ = false;
    // The writer holds a batch it has not sent yet.
    bool writing_ = false;
    std::condition_variable sent_;

    std::thread writer_;
    std::thread reader_;
};

} // namespace msgserver
