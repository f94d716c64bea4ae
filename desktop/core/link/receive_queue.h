#pragma once

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The received messages on their way to the main thread: the reader thread appends complete
// messages to TCP_Msg, the receive thread moves at most BatchSize of them into the batch MsgRec
// once the previous batch has been taken, the main thread takes the batch. Lock order:
// TcpMsgLock before MsgRecLock; nobody takes TcpMsgLock while holding MsgRecLock.
// TCP_Msg is bounded in bytes: a peer that sends faster than the main thread applies must not
// take the program's memory, and messages that old are better replaced by a fresh snapshot.
namespace desktop {

class TReceiveQueue
{
public:
    static constexpr int BatchSize = 30;
    // More than this many messages still waiting after a move is worth a log line.
    static constexpr int BacklogWarning = 100;

    // What TCP_Msg may hold, counted as MessageCost of its messages.
    static constexpr qsizetype MaxWaitingBytes = 16 * 1024 * 1024;
    // Memory a queued message takes: its UTF-16 text and the list entry and allocation around it.
    static qsizetype MessageCost(const QString &message) { return 2 * message.size() + 64; }

    // Reader thread: appends messages, oldest first, and wakes the receive thread. Returns false
    // and queues none of them when they would take TCP_Msg past MaxWaitingBytes.
    [[nodiscard]] bool Enqueue(const QStringList &messages);

    // Receive thread: when the batch is empty, moves up to BatchSize messages into it. Returns
    // the count of messages still waiting in TCP_Msg.
    qsizetype MoveBatch();

    // Main thread: takes the whole batch (empty when nothing was moved).
    QStringList TakeBatch();

    // Receive thread: waits until messages wait, Interrupt is called or the time passes.
    void WaitForMessages(std::chrono::milliseconds timeout);
    // Ends a wait at once (shutdown).
    void Interrupt();

    // Main thread: forgets every waiting message and the batch (the link that sent them has
    // been dropped). Returns how many were forgotten.
    qsizetype Discard();

    qsizetype WaitingCount() const;
    qsizetype WaitingBytes() const;
    qsizetype BatchCount() const;

private:
    mutable std::mutex TcpMsgLock;
    std::condition_variable messagesWaiting_;
    bool interrupted_ = false;
    QStringList TCP_Msg;
    qsizetype waitingBytes_ = 0;
    mutable std::mutex MsgRecLock;
    QStringList MsgRec;
};

} // namespace desktop
