#pragma once

#include "shared/ssl_email.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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
    // Not sent because the worker stopped: never tried, or cut off while it was being sent.
    bool givenUp = false;
};

// The service's mail thread: sends the posted mails one after the other, so a slow or silent
// mail server never holds up the main thread. Each result waits in the worker until its owner
// takes it (outcomesReady tells when), so that none is lost when the owner stops.
class MailWorker : public QObject
{
    Q_OBJECT

public:
    // How long the queue may still drain when the worker stops.
    static constexpr std::chrono::milliseconds shutdownGrace{5000};

    explicit MailWorker(QObject *parent = nullptr);
    // Stops with shutdownGrace.
    ~MailWorker() override;

    void post(MailJob job);
    // Lets queued mails go out for at most `grace`, then cancels the one being sent and ends
    // the thread; the mails not sent by then are results too, given up. Later posts are given
    // up at once.
    void stop(std::chrono::milliseconds grace);
    // The results not taken yet, in the order the mails were posted.
    std::vector<MailOutcome> takeOutcomes();

signals:
    // Emitted on the worker thread; connect it queued.
    void outcomesReady();

private:
    void run(std::stop_token stop);
    void giveUpQueued();

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<MailJob> queue_;
    std::vector<MailOutcome> outcomes_;
    bool busy_ = false;
    std::jthread thread_; // last: starts once the members above exist
};
