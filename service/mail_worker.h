#pragma once

#include "shared/ssl_email.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// One mail for the worker: its own copy of the sender with every setting, and what the LOGGING
// row names.
struct MailJob
{
    TSSLEmail mail;
    int kind = TSSLEmail::PlainTextKind;
    QString recipient;
    QString subject;
};

struct MailOutcome
{
    QString recipient;
    QString subject;
    bool sent = false;
    QString error; // empty when sent
};

// The service's mail thread: sends the posted mails one after the other, so a slow or silent
// mail server never holds up the main thread. Results come back through `finished`.
class MailWorker : public QObject
{
    Q_OBJECT

public:
    // How long the queue may still drain when the worker is destroyed.
    static constexpr std::chrono::milliseconds shutdownGrace{5000};

    explicit MailWorker(QObject *parent = nullptr);
    // Stops with shutdownGrace.
    ~MailWorker() override;

    void post(MailJob job);
    // Lets queued mails go out for at most `grace`, then cancels the one being sent, drops the
    // rest and ends the thread. Later posts are dropped.
    void stop(std::chrono::milliseconds grace);

signals:
    // Emitted on the worker thread; connect it queued.
    void finished(const MailOutcome &outcome);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<MailJob> queue_;
    bool busy_ = false;
    std::jthread thread_; // last: starts once the members above exist
};
