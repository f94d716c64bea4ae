/*
 * Connects the client's signals, the queue, the receive thread and the link status. Received text
 * is cut and queued directly on the reader thread, while link changes and batches are handled on
 * the main thread. Because link changes are queued to the main thread and messages take another
 * road, linkLost() must empty the queue itself before it reports the link as down.
 */
#include "desktop/core/link/receive_pipeline.h"

#include "desktop/core/link/tcp_msg_client.h"
#include "desktop/core/link/tcp_receive_thread.h"
#include "platform/logging/logger.h"

#include <QElapsedTimer>

namespace desktop {

TReceivePipeline::TReceivePipeline(TTCPMsgClient &client,
                                   TVeridanesList<desktop::RVeridane> &devices, QObject *parent)
    : QObject(parent)
    , client_(client)
    , status_(devices)
{
    // Reader thread: the text is cut and queued where it arrives.
    connect(
        &client_, &TTCPMsgClient::MsgData, this, [this](const QString &msg) { queueReceived(msg); },
        Qt::DirectConnection);
    // Runs directly on the reader thread, which also emits MsgData, so the cutter is empty before
    // the new link's first text and needs no lock.
    connect(
        &client_, &TTCPMsgClient::MsgConnect, this, [this] { cutter_.Reset(); },
        Qt::DirectConnection);
    // Main thread.
    connect(&client_, &TTCPMsgClient::MsgConnect, &status_, &TLinkStatus::ShowServiceOnline,
            Qt::QueuedConnection);
    connect(&client_, &TTCPMsgClient::MsgDisconnect, this, &TReceivePipeline::linkLost,
            Qt::QueuedConnection);
    connect(&client_, &TTCPMsgClient::ConnectError, &status_, &TLinkStatus::ConnectFailed,
            Qt::QueuedConnection);
    connect(&status_, &TLinkStatus::ReconnectRequested, this, &TReceivePipeline::Connect);
}

TReceivePipeline::~TReceivePipeline()
{
    Stop();
}

void TReceivePipeline::Start()
{
    if (!thread_) {
        // Created on demand, so Start() after Stop() gets a new thread object.
        thread_ = std::make_unique<TTcpReceiveThread>(queue_, *this, [this] { applyBatches(); });
    }
    thread_->Start();
}

void TReceivePipeline::Stop()
{
    thread_.reset();
}

TLinkStatus &TReceivePipeline::LinkStatus()
{
    return status_;
}

TReceiveQueue &TReceivePipeline::Queue()
{
    return queue_;
}

void TReceivePipeline::Connect()
{
    client_.SetActive(true);
}

void TReceivePipeline::applyBatch()
{
    // Taking the batch also empties it, which lets the next MoveBatch() fill it again.
    const QStringList batch = queue_.TakeBatch();
    if (!batch.isEmpty()) {
        emit ServiceMessages(batch);
    }
}

void TReceivePipeline::applyBatches()
{
    QElapsedTimer visit;
    visit.start();
    applyBatch();
    // A backlog is worked off in further batches of this visit, so that the window repaints
    // between visits rather than between every two batches; the budget keeps it responsive.
    while (visit.elapsed() < VisitBudgetMs) {
        const qsizetype waiting = queue_.MoveBatch();
        // An empty batch right after a move means nothing was waiting.
        if (queue_.BatchCount() == 0) {
            break;
        }
        if (waiting > TReceiveQueue::BacklogWarning) {
            logging::logDebug(
                QStringLiteral("TTcpReceiveThread.Execute: CM.TCP_Msg.Count = %1").arg(waiting));
        }
        applyBatch();
    }
}

void TReceivePipeline::queueReceived(const QString &text)
{
    // After one refused text, later ones are dropped too; queueing them would leave a gap in the
    // message stream.
    if (overflowed_) {
        return;
    }
    const QStringList messages = cutter_.Cut(text);
    if (queue_.Enqueue(messages)) {
        return;
    }
    overflowed_ = true;
    logging::logError(QStringLiteral("Message link: %1 messages (%2 bytes) wait for the window; "
                                     "the link is dropped and opened again")
                          .arg(queue_.WaitingCount())
                          .arg(queue_.WaitingBytes()));
    // Called on the reader thread, so the link must be ended without joining that thread.
    client_.DropLink();
}

void TReceivePipeline::linkLost()
{
    // Reads and clears the flag in one step. It must be clear before Connect(), or the new link's
    // texts would be dropped as well.
    if (overflowed_.exchange(false)) {
        const qsizetype forgotten = queue_.Discard();
        logging::logDebug(
            QStringLiteral("Message link: %1 stale messages forgotten").arg(forgotten));
        status_.ShowServiceOffline();
        // Comes after ShowServiceOffline(), which starts the reconnect timer; that timer remains
        // as the fallback if this connect does not succeed.
        Connect();
        return;
    }
    // Has no time budget, unlike applyBatches(): the devices may be marked offline only when both
    // the batch and the queue are empty.
    for (;;) {
        applyBatch();
        queue_.MoveBatch();
        if (queue_.BatchCount() == 0) {
            break;
        }
    }
    status_.ShowServiceOffline();
}

} // namespace desktop
