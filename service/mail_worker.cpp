/*
 * Runs one thread that takes jobs from the front of the queue, sends each and stores its outcome
 * before signalling. The mutex guards the queue, the outcomes and the busy flag. The one condition
 * variable wakes the worker for a new job and stop() when the work has drained.
 */
#include "service/mail_worker.h"

#include "shared/mail_error.h"

#include <utility>

namespace {

MailOutcome deliver(MailJob &job, const std::stop_token &stop)
{
    MailOutcome outcome{job.recipient, job.subject, false, {}, false};
    // A standard exception becomes the outcome's error text; leaving the thread function, it would
    // end the process.
    try {
        job.mail.SendEmail(job.kind, stop);
        outcome.sent = true;
    } catch (const MailError &e) {
        outcome.error = e.message();
    } catch (const std::exception &e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    // A mail that still went out after the stop request counts as sent, not as given up.
    outcome.givenUp = !outcome.sent && stop.stop_requested();
    return outcome;
}

MailOutcome givenUp(const MailJob &job)
{
    return {job.recipient, job.subject, false,
            QStringLiteral("not sent before the service stopped"), true};
}

} // namespace

MailWorker::MailWorker(QObject *parent)
    : QObject(parent)
    , thread_([this](std::stop_token stop) { run(std::move(stop)); })
{}

MailWorker::~MailWorker()
{
    stop(shutdownGrace);
}

void MailWorker::post(MailJob job)
{
    {
        const std::lock_guard lock(mutex_);
        // Tested under the lock that giveUpQueued() takes after the stop request: a job is either
        // queued before that sweep or given up here. No signal follows for it, so the owner calls
        // takeOutcomes() after stopping.
        if (thread_.get_stop_token().stop_requested()) {
            outcomes_.push_back(givenUp(job));
            return;
        }
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void MailWorker::stop(std::chrono::milliseconds grace)
{
    // The destructor after an explicit stop() finds the thread joined already.
    if (!thread_.joinable())
        return;
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough, as the last job may still be in the sending.
        changed_.wait_for(lock, grace, [this] { return queue_.empty() && !busy_; });
    }
    thread_.request_stop();
    thread_.join();
    giveUpQueued();
}

void MailWorker::giveUpQueued()
{
    const std::lock_guard lock(mutex_);
    for (const MailJob &job : queue_)
        outcomes_.push_back(givenUp(job));
    queue_.clear();
}

std::vector<MailOutcome> MailWorker::takeOutcomes()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

void MailWorker::run(std::stop_token stop)
{
    for (;;) {
        MailJob job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [this] { return !queue_.empty(); });
            // Tested before taking a job, so what is still queued stays there for giveUpQueued().
            if (stop.stop_requested())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // Set in the same locked step as the removal; otherwise stop() could see an empty
            // queue and an idle worker in between.
            busy_ = true;
        }
        MailOutcome outcome = deliver(job, stop);
        {
            const std::lock_guard lock(mutex_);
            outcomes_.push_back(std::move(outcome));
            busy_ = false;
        }
        changed_.notify_all();
        emit outcomesReady();
    }
}
