#pragma once

#include "desktop/core/link/link_status.h"
#include "desktop/core/link/receive_queue.h"
#include "desktop/core/link/received_text_cutter.h"
#include "shared/desktop_records.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

// The road of the service's messages to the main thread: the client's reader thread cuts each
// received text into messages and queues them, the receive thread moves at most 30 at a time
// into a batch and hands the batch to the main thread (ServiceMessages), waiting until it has
// been applied. It also keeps the link status (TLinkStatus) and reconnects. When the main thread
// falls so far behind that the queue is full, the link is dropped, what it queued is forgotten
// and the link is opened again at once: the service answers a new link with a fresh snapshot of
// every device, so the window shows the present instead of working through stale messages.
namespace desktop {

class TTCPMsgClient;
class TTcpReceiveThread;

class TReceivePipeline : public QObject
{
    Q_OBJECT

public:
    // Wires itself to the client; create it on the main thread before the client is activated.
    TReceivePipeline(TTCPMsgClient &client, TVeridanesList<desktop::RVeridane> &devices,
                     QObject *parent = nullptr);
    // Stops the receive thread. Close the client before (shutdown order: client, pipeline, then
    // the device list and whatever the dispatcher writes to).
    ~TReceivePipeline() override;

    // Starts the receive thread with its gate open.
    void Start();
    // Tells the receive thread to end and waits for it; a pending hand-over is dropped.
    void Stop();

    TLinkStatus &LinkStatus();
    TReceiveQueue &Queue();

    // Longest a visit of the main thread goes on with further batches of a backlog.
    static constexpr int VisitBudgetMs = 10;

    // Opens the link now (start-up); a failure is retried by the link status every 15 s.
    void Connect();

signals:
    // On the main thread: the next batch, at most TReceiveQueue::BatchSize messages in arrival
    // order. Connect the dispatcher's ProcessServiceMessages here (directly). The receive
    // thread waits until every receiver has returned.
    void ServiceMessages(const QStringList &batch);

private:
    // Main thread: applies the batch the receive thread moved.
    void applyBatch();
    // Main thread, one visit of the receive thread's hand-over: the batch, then while
    // messages wait and the visit is shorter than VisitBudgetMs, further batches.
    void applyBatches();
    // Reader thread: queues the messages of a received text; a full queue drops the link.
    void queueReceived(const QString &text);
    // Main thread: the link ended; everything it delivered is applied before the devices are
    // marked offline, so no late message of the old link shows a device online again. After an
    // overflow that is forgotten instead and the link is opened again.
    void linkLost();

    TTCPMsgClient &client_;
    TReceivedTextCutter cutter_; // reader thread only
    // Set by the reader thread when the queue overflowed; the link's further texts are dropped.
    std::atomic<bool> overflowed_ = false;
    TReceiveQueue queue_;
    TLinkStatus status_;
    std::unique_ptr<TTcpReceiveThread> thread_;
};

} // namespace desktop
