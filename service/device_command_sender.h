#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

// Writes what the service sends to one device, in order and with the pauses the device needs,
// without ever holding up the main thread: each write happens from a timer, is flushed on its
// own, and the next one waits until the pause after it has passed. A pause at the end of the
// queue still holds back whatever is queued later.
class DeviceCommandSender : public QObject
{
    Q_OBJECT

public:
    // Writes the bytes to the link; false when the link did not take them.
    using Writer = std::function<bool(const QByteArray &)>;
    // Called once a write failed; the queue is empty by then.
    using FailureHandler = std::function<void()>;

    DeviceCommandSender(Writer writer, FailureHandler onFailure, QObject *parent = nullptr);

    // What became of a request to send.
    enum class Queued
    {
        Added,
        Merged,  // the same command waits already: that one goes out
        Refused, // the queue is full
    };
    // Steps the queue holds at most: a client's flood of requests must not pile up.
    static constexpr size_t capacity = 64;

    // The bytes, then `pauseAfterMs` before anything queued later.
    Queued enqueue(const QByteArray &bytes, int pauseAfterMs = 0);
    // A two-letter command: the first letter, `pauseMs`, the second letter. Merged while the
    // same command has a letter still to write.
    Queued enqueueCommand(char first, char second, int pauseMs);
    // Only a pause.
    Queued enqueuePause(int ms) { return enqueue(QByteArray(), ms); }

    // Forgets what is queued and any pause under way.
    void clear();
    bool isIdle() const { return steps_.empty() && !timer_.isActive(); }

private:
    struct Step
    {
        QByteArray bytes;
        int pauseAfterMs = 0;
        QByteArray command; // both letters, on each step of a two-letter command
    };

    void writeNext();

    Writer writer_;
    FailureHandler onFailure_;
    std::deque<Step> steps_;
    QTimer timer_;
};
