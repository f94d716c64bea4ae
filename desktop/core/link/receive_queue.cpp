/*
 * Passes messages between threads in two stages, each with its own mutex: a byte-limited waiting
 * list and a small batch. Enqueue() fills the first, MoveBatch() refills the second from it, and
 * TakeBatch() empties the second. waitingBytes_ must change together with the waiting list under
 * TcpMsgLock.
 */
#include "desktop/core/link/receive_queue.h"

namespace desktop {

namespace {

qsizetype costOf(const QStringList &messages)
{
    qsizetype bytes = 0;
    for (const QString &message : messages) {
        bytes += TReceiveQueue::MessageCost(message);
    }
    return bytes;
}

} // namespace

bool TReceiveQueue::Enqueue(const QStringList &messages)
{
    if (messages.isEmpty()) {
        return true;
    }
    // Counted before the lock is taken, to keep the lock short. A message of 100 characters costs
    // 2 * 100 + 64 = 264 bytes.
    const qsizetype bytes = costOf(messages);
    {
        std::lock_guard lock(TcpMsgLock);
        if (waitingBytes_ + bytes > MaxWaitingBytes) {
            return false;
        }
        TCP_Msg.append(messages);
        waitingBytes_ += bytes;
    }
    messagesWaiting_.notify_one();
    return true;
}

qsizetype TReceiveQueue::MoveBatch()
{
    std::lock_guard waitingLock(TcpMsgLock);
    {
        std::lock_guard batchLock(MsgRecLock);
        // A batch not yet taken is left as it is, so no message is overwritten and the order
        // holds.
        if (MsgRec.isEmpty()) {
            const qsizetype moved = std::min<qsizetype>(BatchSize, TCP_Msg.size());
            MsgRec = TCP_Msg.first(moved);
            TCP_Msg.remove(0, moved);
            waitingBytes_ -= costOf(MsgRec);
        }
    }
    return TCP_Msg.size();
}

QStringList TReceiveQueue::TakeBatch()
{
    std::lock_guard lock(MsgRecLock);
    return std::exchange(MsgRec, {});
}

void TReceiveQueue::WaitForMessages(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(TcpMsgLock);
    // The condition is tested before sleeping as well, so messages or an interrupt that came
    // earlier are not missed.
    messagesWaiting_.wait_for(lock, timeout, [this] { return !TCP_Msg.isEmpty() || interrupted_; });
    // An interrupt ends one wait; the next one blocks again.
    interrupted_ = false;
}

void TReceiveQueue::Interrupt()
{
    {
        std::lock_guard lock(TcpMsgLock);
        interrupted_ = true;
    }
    messagesWaiting_.notify_all();
}

qsizetype TReceiveQueue::Discard()
{
    std::lock_guard waitingLock(TcpMsgLock);
    std::lock_guard batchLock(MsgRecLock);
    const qsizetype forgotten = TCP_Msg.size() + MsgRec.size();
    TCP_Msg.clear();
    // Gives the list's memory back after an overflow.
    TCP_Msg.squeeze();
    MsgRec.clear();
    waitingBytes_ = 0;
    return forgotten;
}

qsizetype TReceiveQueue::WaitingBytes() const
{
    std::lock_guard lock(TcpMsgLock);
    return waitingBytes_;
}

qsizetype TReceiveQueue::WaitingCount() const
{
    std::lock_guard lock(TcpMsgLock);
    return TCP_Msg.size();
}

qsizetype TReceiveQueue::BatchCount() const
{
    std::lock_guard lock(MsgRecLock);
    return MsgRec.size();
}

} // namespace desktop
