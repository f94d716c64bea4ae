#include "desktop/core/link/receive_queue.h"

namespace desktop {

void TReceiveQueue::Enqueue(const QStringList &messages)
{
    if (messages.isEmpty()) {
        return;
    }
    {
        std::lock_guard lock(TcpMsgLock);
        TCP_Msg.append(messages);
    }
    messagesWaiting_.notify_one();
}

qsizetype TReceiveQueue::MoveBatch()
{
    std::lock_guard waitingLock(TcpMsgLock);
    {
        std::lock_guard batchLock(MsgRecLock);
        if (MsgRec.isEmpty()) {
            const qsizetype moved = std::min<qsizetype>(BatchSize, TCP_Msg.size());
            MsgRec = TCP_Msg.first(moved);
            TCP_Msg.remove(0, moved);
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
    messagesWaiting_.wait_for(lock, timeout, [this] { return !TCP_Msg.isEmpty() || interrupted_; });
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
