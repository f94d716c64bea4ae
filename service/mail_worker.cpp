#include "service/mail_worker.h"

#include "shared/mail_error.h"

namespace {

MailOutcome deliver(MailJob &job, std::stop_token stop)
{
    MailOutcome outcome{job.recipient, job.subject, false, {}};
    try {
        job.mail.SendEmail(job.kind, std::move(stop));
        outcome.sent = true;
    } catch (const MailError &e) {
        outcome.error = e.message();
    } catch (const std::exception &e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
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
        if (thread_.get_stop_token().stop_requested())
            return;
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void MailWorker::stop(std::chrono::milliseconds grace)
{
    if (!thread_.joinable())
        return;
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, grace, [this] { return queue_.empty() && !busy_; });
    }
    thread_.request_stop();
    thread_.join();
}

void MailWorker::run(std::stop_token stop)
{
    for (;;) {
        MailJob job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [this] { return !queue_.empty(); });
            if (stop.stop_requested())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        emit finished(deliver(job, stop));
        {
            const std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}
