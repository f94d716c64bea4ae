#pragma once

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The received messages on their way to the main thread: the reader thread appends complete
// messages to TCP_Msg, the receive thread moves at most BatchSize of them into the batch MsgRec
// once the previous batch has been taken, the main thread takes the batch. Lock order:
// TcpMsgLock before MsgRecLock; nobody takes TcpMsgLock while holding MsgRecLock.
namespace desktop {

class TReceiveQueue
{
public:
    static constexpr int BatchSize = 30;
    // More than this many messages still waiting after a move is worth a log line.
    static constexpr int BacklogWarning = 100;

    // Reader thread: appends messages, oldest first, and wakes the receive thread.
    void Enqueue(const QStringList &messages);

    // Receive thread: when the batch is empty, moves up to BatchSize messages into it. Returns
    // the count of messages still waiting in TCP_Msg.
    qsizetype MoveBatch();

    // Main thread: takes the whole batch (empty when nothing was moved).
    QStringList TakeBatch();

    // Receive thread: waits until messages wait, Interrupt is called or the time passes.
    void WaitForMessages(std::chrono::milliseconds timeout);
    // Ends a wait at once (shutdown).
    void Interrupt();

    qsizetype WaitingCount() const;
    qsizetype BatchCount() const;

private:
    mutable std::mutex TcpMsgLock;
    std::condition_variable messagesWaiting_;
    bool interrupted_ = false;
    QStringList TCP_Msg;
    mutable std::mutex MsgRecLock;
    QStringList MsgRec;
};

} // namespace desktop
