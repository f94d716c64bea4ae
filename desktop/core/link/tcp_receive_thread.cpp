/*
 * Runs a loop on a worker thread that fills a batch from the queue, posts the apply step to the
 * context object's event loop and blocks until that step has reported back. Two atomic flags steer
 * it: the gate pauses the loop and the termination flag ends it. The worker and the posted calls
 * share their progress through the mutex-guarded HandOver. The thread exists from construction on,
 * but moves nothing until Start opens the gate.
 */
#include "desktop/core/link/tcp_receive_thread.h"

#include "platform/logging/logger.h"

#include <condition_variable>
#include <mutex>

namespace desktop {

namespace {

// How long one wait lasts before the thread looks at its gate and termination again.
constexpr std::chrono::milliseconds WaitTime{50};

} // namespace

// Shared with the queued call, which may run after the thread object has gone.
struct TTcpReceiveThread::HandOver
{
    std::mutex lock;
    std::condition_variable done;
    quint64 posted = 0;
    quint64 finished = 0;
    bool abandoned = false;
};

// thread_ is the last member declared, so the flags and handOver_ are ready before execute can
// read them; keep it last.
TTcpReceiveThread::TTcpReceiveThread(TReceiveQueue &queue, QObject &context,
                                     std::function<void()> apply)
    : queue_(queue)
    , context_(&context)
    , apply_(std::move(apply))
    , handOver_(std::make_shared<HandOver>())
    , thread_(&TTcpReceiveThread::execute, this)
{}

TTcpReceiveThread::~TTcpReceiveThread()
{
    Terminate();
}

void TTcpReceiveThread::Start()
{
    gate_ = true;
    queue_.Interrupt();
}

void TTcpReceiveThread::Stop()
{
    // A batch already being handed over still completes, because execute looks at the gate only at
    // the start of a round.
    gate_ = false;
}

void TTcpReceiveThread::Terminate()
{
    // The destructor comes here again after an explicit Terminate, and joining a second time would
    // throw.
    if (!thread_.joinable()) {
        return;
    }
    terminated_ = true;
    {
        // Set under the lock, so the flag cannot change between the check and the sleep in
        // handOver; the wake-up would be lost and join would block.
        std::lock_guard lock(handOver_->lock);
        handOver_->abandoned = true;
    }
    handOver_->done.notify_all();
    queue_.Interrupt();
    thread_.join();
}

void TTcpReceiveThread::execute()
{
    while (!terminated_) {
        try {
            if (!gate_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const qsizetype waiting = queue_.MoveBatch();
            if (waiting > TReceiveQueue::BacklogWarning) {
                logging::logDebug(QStringLiteral("TTcpReceiveThread.Execute: CM.TCP_Msg.Count = %1")
                                      .arg(waiting));
            }
            if (queue_.BatchCount() > 0) {
                handOver();
            } else {
                queue_.WaitForMessages(WaitTime);
            }
        } catch (const std::exception &error) {
            // Caught inside the loop, so a failed round is logged and the next one runs; an
            // exception leaving the thread function would end the process.
            logging::logError(
                QStringLiteral("TTcpReceiveThread: %1").arg(QString::fromUtf8(error.what())));
        }
    }
}

// Runs apply on the main thread and waits for it, unless the thread is told to end.
void TTcpReceiveThread::handOver()
{
    const std::shared_ptr<HandOver> state = handOver_;
    quint64 ticket = 0;
    {
        std::lock_guard lock(state->lock);
        ticket = ++state->posted;
    }
    const bool posted = context_ && QMetaObject::invokeMethod(
                                        context_.data(),
                                        [state, apply = apply_] {
                                            // An apply that throws must still be counted, or the
                                            // worker would stay blocked until Terminate.
                                            try {
                                                apply();
                                            } catch (...) {
                                                // the dispatcher lets nothing escape; be sure
                                            }
                                            {
                                                std::lock_guard lock(state->lock);
                                                ++state->finished;
                                            }
                                            state->done.notify_all();
                                        },
                                        Qt::QueuedConnection);
    if (!posted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    std::unique_lock lock(state->lock);
    state->done.wait(lock, [&] { return state->finished >= ticket || state->abandoned; });
}

} // namespace desktop
