#pragma once

#include "desktop/core/link/receive_queue.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Moves the received messages to the main thread in batches of at most TReceiveQueue::BatchSize:
// it fills the batch once the previous one has been applied, runs the apply step on the main
// thread (through the event loop of the context object's thread) and waits until it returned.
// While the queue is empty it sleeps until the reader thread queues more. Stopping never waits
// for the main thread, so the main thread may stop it at any time.
namespace desktop {

class TTcpReceiveThread
{
public:
    // apply runs on the context's thread; it takes the batch from the queue.
    TTcpReceiveThread(TReceiveQueue &queue, QObject &context, std::function<void()> apply);
    ~TTcpReceiveThread();

    // Opens the gate: the thread starts moving messages.
    void Start();
    // Closes the gate: the thread idles.
    void Stop();
    bool Active() const { return gate_; }
    // Tells the thread to end and waits for it; a pending hand-over is abandoned.
    void Terminate();

private:
    struct HandOver;

    void execute();
    void handOver();

    TReceiveQueue &queue_;
    QPointer<QObject> context_;
    std::function<void()> apply_;
    std::shared_ptr<HandOver> handOver_;
    std::atomic<bool> gate_ = false;
    std::atomic<bool> terminated_ = false;
    std::thread thread_;
};

} // namespace desktop
