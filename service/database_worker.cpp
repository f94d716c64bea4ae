#include "service/database_worker.h"

#include "platform/firebird/database.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

qint64 secondsOf(milliseconds ms)
{
    return std::max<qint64>(1, (ms.count() + 999) / 1000);
}

} // namespace

struct DatabaseWorker::Shared
{
    struct Read
    {
        quint64 id = 0;
        std::function<void(fb::Transaction &)> query;
        Clock::time_point deadline;
        bool retried = false;
    };

    struct Event
    {
        enum Kind
        {
            ReadDone,   // id, text = error or empty
            Written,    // rows
            LinkFailed, // text
            LinkOk,
            RowGivenUp, // text
            RowDone,    // done, stored
        } kind;
        quint64 id = 0;
        qsizetype rows = 0;
        QString text;
        std::function<void(bool)> done = {};
        bool stored = false;
    };

    Shared(fb::ConnectionParams params, const Settings &s)
        : settings(s)
        , database(std::move(params))
        , outbox(s.capacity)
    {}

    // The worker waits no longer on a locked record than a fraction of the silence, so that a
    // lock held by another program is not taken for a silent link.
    fb::TransactionOptions options(bool readOnly) const
    {
        fb::TransactionOptions o;
        o.readOnly = readOnly;
        o.lockTimeoutSeconds = int(std::max<qint64>(1, secondsOf(settings.silence) / 2));
        return o;
    }

    void notifyOwner()
    {
        if (owner && !notifyPending) {
            notifyPending = true;
            QMetaObject::invokeMethod(owner, &DatabaseWorker::takeEvents, Qt::QueuedConnection);
        }
        changed.notify_all();
    }

    const Settings settings;
    fb::Database database; // the worker's; abort() from any thread
    std::atomic<bool> open{false};

    std::mutex mutex;
    std::condition_variable changed;
    DatabaseOutbox outbox;
    std::deque<Read> reads;
    bool closeRequested = false;
    bool stopping = false;
    bool ended = false;
    std::optional<Clock::time_point> busySince; // a call on the link is running
    bool aborted = false;                       // ... and was cut off
    Clock::time_point retryAt{};
    Clock::time_point readRetryAt{}; // a read that lost the link waits for this
    quint64 isolateThrough = 0;      // rows up to this one are written one at a time
    std::deque<Event> events;
    DatabaseWorker *owner = nullptr; // cleared when the owner stops
    bool notifyPending = false;
};

DatabaseWorker::DatabaseWorker(fb::ConnectionParams params, Settings settings, QObject *parent)
    : QObject(parent)
    , settings_(settings)
{
    params.connectTimeoutSeconds = int(secondsOf(settings_.silence));
    shared_ = std::make_shared<Shared>(std::move(params), settings_);
    shared_->owner = this;
    watchdog_.setInterval(
        int(std::clamp<qint64>(settings_.silence.count() / 10, qint64(20), qint64(250))));
    connect(&watchdog_, &QTimer::timeout, this, &DatabaseWorker::watch);
    thread_ = std::thread(&DatabaseWorker::run, shared_);
}

DatabaseWorker::~DatabaseWorker()
{
    finish(milliseconds(0), false);
}

void DatabaseWorker::post(DatabaseWrite write)
{
    if (stopped_) {
        emit warningLine(QStringLiteral("Database: stopped, %1 not written").arg(write.what));
        tellLater(std::move(write.done));
        return;
    }
    std::optional<DatabaseWrite> pushedOut;
    {
        const std::lock_guard lock(shared_->mutex);
        pushedOut = shared_->outbox.push(std::move(write));
        shared_->closeRequested = false; // the link is wanted again
    }
    shared_->changed.notify_all();
    if (pushedOut)
        tellLater(std::move(pushedOut->done));
    if (pushedOut && !fullReported_) {
        fullReported_ = true;
        emit warningLine(
            QStringLiteral("Database: %1 rows wait, the most that are kept; the oldest "
                           "are dropped to make room")
                .arg(settings_.capacity));
    }
    startWatching();
}

void DatabaseWorker::tellLater(std::function<void(bool)> done)
{
    // Not from within post(): its caller may be in the middle of posting more.
    if (done)
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
}

void DatabaseWorker::submitRead(const QString &what, std::function<void(fb::Transaction &)> query,
                                std::function<void(const QString &error)> done)
{
    if (stopped_) {
        done(QStringLiteral("the database worker has stopped"));
        return;
    }
    const quint64 id = nextRead_++;
    PendingRead pending{what, {}, std::move(done)};
    pending.age.start();
    pendingReads_.insert(id, std::move(pending));
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->reads.push_back({id, std::move(query), Clock::now() + settings_.readTimeout});
        shared_->closeRequested = false;
    }
    shared_->changed.notify_all();
    startWatching();
}

void DatabaseWorker::closeWhenIdle()
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closeRequested = true;
    }
    shared_->changed.notify_all();
    startWatching();
}

bool DatabaseWorker::isOpen() const
{
    return shared_->open.load();
}

qsizetype DatabaseWorker::queued() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->outbox.size();
}

qsizetype DatabaseWorker::stop(std::chrono::milliseconds grace)
{
    return finish(grace, true);
}

qsizetype DatabaseWorker::finish(milliseconds grace, bool report)
{
    if (stopped_)
        return 0;
    stopped_ = true;
    watchdog_.stop();
    pendingReads_.clear();
    Shared &s = *shared_;
    std::unique_lock lock(s.mutex);
    s.reads.clear();
    // During an outage the rows would only wait for a database that does not answer.
    if (!outage_)
        s.changed.wait_for(lock, grace, [&] { return s.outbox.isEmpty() && !s.busySince; });
    const qsizetype left = s.outbox.size();
    const quint64 dropped = s.outbox.dropped();
    const bool busy = s.busySince.has_value();
    s.stopping = true;
    s.owner = nullptr;
    lock.unlock();
    s.changed.notify_all();
    if (busy)
        s.database.abort(); // frees a worker that waits on a silent link
    lock.lock();
    // Its goodbye to the server is never cut (that could crash the client library); one that
    // gets no answer leaves the worker behind.
    const bool ended = s.changed.wait_for(lock, milliseconds(2000), [&] { return s.ended; });
    // Whoever waits for a row hears of it now: no event is taken after this.
    std::vector<std::pair<std::function<void(bool)>, bool>> verdicts;
    if (report) {
        for (Shared::Event &e : s.events)
            if (e.kind == Shared::Event::RowDone)
                verdicts.emplace_back(std::move(e.done), e.stored);
        s.events.clear();
        for (const DatabaseOutbox::Entry &e : s.outbox.front(s.outbox.size()))
            if (e.write.done)
                verdicts.emplace_back(e.write.done, false);
    }
    lock.unlock();
    if (ended)
        thread_.join();
    else
        thread_.detach(); // blocked where nothing can reach it; the process ends without it
    if (report) {
        if (left == 0)
            emit debugLine(QStringLiteral("Database: stopped, every row written"));
        else
            emit warningLine(
                QStringLiteral("Database: stopped with %1 rows not written; they are lost")
                    .arg(left));
        if (dropped > 0)
            emit warningLine(
                QStringLiteral("Database: %1 rows were dropped for room while it did not answer")
                    .arg(dropped));
    }
    for (const auto &[done, stored] : verdicts)
        done(stored);
    return left;
}

void DatabaseWorker::startWatching()
{
    if (!watchdog_.isActive() && !stopped_)
        watchdog_.start();
}

void DatabaseWorker::watch()
{
    Shared &s = *shared_;
    bool cut = false;
    bool idle = false;
    {
        const std::lock_guard lock(s.mutex);
        // A batch of many statements is silent only when none of them got an answer lately.
        if (s.busySince && !s.aborted &&
            Clock::now() - std::max(*s.busySince, s.database.lastAnswer()) >= settings_.silence) {
            s.aborted = true;
            cut = true;
        }
        idle = !s.busySince && s.outbox.isEmpty() && s.reads.empty() && !s.closeRequested;
    }
    if (cut) {
        if (!outage_)
            beginOutage(QStringLiteral("no answer for %1 s").arg(secondsOf(settings_.silence)));
        // The blocked call returns with a lost connection; its rows stay queued.
        s.database.abort();
    }
    QList<quint64> late;
    for (auto it = pendingReads_.begin(); it != pendingReads_.end(); ++it)
        if (it->age.elapsed() >= settings_.readTimeout.count())
            late.append(it.key());
    for (const quint64 id : late) {
        PendingRead read = pendingReads_.take(id);
        emit warningLine(QStringLiteral("Database: %1 got no answer within %2 s")
                             .arg(read.what)
                             .arg(secondsOf(settings_.readTimeout)));
        read.done(QStringLiteral("no answer from the database within %1 s")
                      .arg(secondsOf(settings_.readTimeout)));
    }
    if (idle && pendingReads_.isEmpty())
        watchdog_.stop();
}

void DatabaseWorker::takeEvents()
{
    if (stopped_)
        return; // the last word was said by stop()
    std::deque<Shared::Event> events;
    qsizetype waiting = 0;
    {
        const std::lock_guard lock(shared_->mutex);
        events.swap(shared_->events);
        shared_->notifyPending = false;
        waiting = shared_->outbox.size();
    }
    for (Shared::Event &e : events) {
        switch (e.kind) {
        case Shared::Event::ReadDone:
            if (pendingReads_.contains(e.id))
                pendingReads_.take(e.id).done(e.text);
            break;
        case Shared::Event::Written:
        case Shared::Event::LinkOk:
            if (outage_)
                endOutage();
            break;
        case Shared::Event::LinkFailed:
            if (!outage_)
                beginOutage(e.text);
            break;
        case Shared::Event::RowGivenUp:
            emit warningLine(QStringLiteral("Database: given up after %1 attempts: %2")
                                 .arg(settings_.attemptsPerRow)
                                 .arg(e.text));
            break;
        case Shared::Event::RowDone:
            e.done(e.stored);
            break;
        }
    }
    if (waiting < settings_.capacity)
        fullReported_ = false;
}

void DatabaseWorker::beginOutage(const QString &reason)
{
    outage_ = true;
    outageAge_.start();
    emit warningLine(QStringLiteral("Database: not answering (%1); rows wait for it, %2 so far")
                         .arg(reason, QString::number(queued())));
}

void DatabaseWorker::endOutage()
{
    outage_ = false;
    quint64 dropped = 0;
    qsizetype waiting = 0;
    {
        const std::lock_guard lock(shared_->mutex);
        dropped = shared_->outbox.dropped() - droppedBefore_;
        droppedBefore_ = shared_->outbox.dropped();
        waiting = shared_->outbox.size();
    }
    emit warningLine(QStringLiteral("Database: answering again after %1 s; %2 rows still to write, "
                                    "%3 dropped for room")
                         .arg(outageAge_.elapsed() / 1000)
                         .arg(waiting)
                         .arg(dropped));
}

void DatabaseWorker::run(std::shared_ptr<Shared> shared)
{
    Shared &s = *shared;
    std::unique_lock lock(s.mutex);
    const auto workToDo = [&] {
        return s.stopping || (!s.reads.empty() && Clock::now() >= s.readRetryAt) ||
               (!s.outbox.isEmpty() && Clock::now() >= s.retryAt) ||
               (s.closeRequested && s.outbox.isEmpty());
    };
    // Set by a call whose link broke in transit (or was cut), not refused by the server.
    bool lostInTransit = false;
    // Runs one call on the link with the lock released; false when it failed.
    const auto call = [&](const std::function<void()> &f, QString &error, bool &linkLost) {
        lostInTransit = false;
        s.busySince = Clock::now();
        s.aborted = false;
        lock.unlock();
        error.clear();
        linkLost = false;
        try {
            f();
        } catch (const fb::Error &e) {
            error = e.message();
            lostInTransit = e.connectionLost();
            // A failed attach leaves no attachment: that is the link too.
            linkLost = e.connectionLost() || !s.database.isOpen();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        s.open = s.database.isOpen();
        lock.lock();
        linkLost = linkLost || (s.aborted && !error.isEmpty());
        lostInTransit = lostInTransit || (s.aborted && !error.isEmpty());
        s.busySince.reset();
        return error.isEmpty();
    };

    // Halved after a batch that got no answer, so that a slow server is not taken for a silent
    // one batch after batch; grown again with each batch written.
    qsizetype batchLimit = s.settings.batch;
    for (;;) {
        while (!workToDo()) {
            if (!s.reads.empty() && !s.outbox.isEmpty())
                s.changed.wait_until(lock, std::min(s.readRetryAt, s.retryAt));
            else if (!s.reads.empty())
                s.changed.wait_until(lock, s.readRetryAt);
            else if (!s.outbox.isEmpty())
                s.changed.wait_until(lock, s.retryAt);
            else
                s.changed.wait(lock);
        }
        if (s.stopping)
            break;
        QString error;
        bool linkLost = false;

        if (!s.reads.empty()) {
            Shared::Read read = std::move(s.reads.front());
            s.reads.pop_front();
            if (Clock::now() >= read.deadline)
                continue; // its owner has stopped waiting
            const bool wasOpen = s.database.isOpen();
            const bool ok = call(
                [&] {
                    fb::Transaction tr = s.database.begin(s.options(true));
                    read.query(tr);
                    tr.commit();
                },
                error, linkLost);
            if (linkLost) {
                // As a row does, the read waits for the link instead of failing with it: at
                // once when only the old attachment was dead (a server restart or a network cut
                // since the last call), else after the pause; its owner's time-out bounds it.
                // A server that refuses (no such file, a wrong password) is answered at once.
                const bool again = lostInTransit && Clock::now() < read.deadline;
                const bool atOnce = again && wasOpen && !read.retried;
                read.retried = true;
                if (!atOnce) {
                    s.events.push_back({Shared::Event::LinkFailed, 0, 0, error});
                    s.retryAt = Clock::now() + s.settings.retry;
                }
                if (again) {
                    s.readRetryAt = atOnce ? Clock::now() : s.retryAt;
                    s.reads.push_front(std::move(read));
                    s.notifyOwner();
                    continue;
                }
            } else if (ok) {
                s.events.push_back({Shared::Event::LinkOk, 0, 0, {}});
            }
            s.events.push_back({Shared::Event::ReadDone, read.id, 0, error});
            s.notifyOwner();
            continue;
        }

        if (!s.outbox.isEmpty()) {
            const quint64 head = s.outbox.front(1).constFirst().sequence;
            const QList<DatabaseOutbox::Entry> batch =
                s.outbox.front(head <= s.isolateThrough ? 1 : batchLimit);
            const quint64 last = batch.constLast().sequence;
            const bool ok = call(
                [&] {
                    fb::Transaction tr = s.database.begin(s.options(false));
                    for (const DatabaseOutbox::Entry &e : batch)
                        e.write.apply(tr, e.attempts > 0);
                    tr.commit();
                },
                error, linkLost);
            if (ok)
                batchLimit = std::min(s.settings.batch, batchLimit * 2);
            else if (s.aborted)
                batchLimit = std::max<qsizetype>(1, batch.size() / 2);
            if (ok) {
                s.outbox.remove(last);
                s.events.push_back({Shared::Event::Written, 0, batch.size(), {}});
                for (const DatabaseOutbox::Entry &e : batch)
                    if (e.write.done)
                        s.events.push_back({Shared::Event::RowDone, 0, 1, {}, e.write.done, true});
            } else if (linkLost) {
                // The commit may have reached the database: every row is written again.
                s.outbox.failed(last);
                s.retryAt = Clock::now() + s.settings.retry;
                s.events.push_back({Shared::Event::LinkFailed, 0, 0, error});
            } else if (batch.size() > 1) {
                s.isolateThrough = last; // one of them is refused: find it
            } else if (s.outbox.failed(last) >= s.settings.attemptsPerRow) {
                s.outbox.remove(last);
                s.events.push_back(
                    {Shared::Event::RowGivenUp, 0, 1,
                     QStringLiteral("%1: %2").arg(batch.constFirst().write.what, error)});
                if (const auto &done = batch.constFirst().write.done)
                    s.events.push_back({Shared::Event::RowDone, 0, 1, {}, done, false});
            } else {
                s.retryAt = Clock::now() + s.settings.retry;
            }
            s.notifyOwner();
            continue;
        }

        s.closeRequested = false;
        call([&] { s.database.close(); }, error, linkLost);
        s.notifyOwner();
    }
    lock.unlock();
    try {
        s.database.close();
    } catch (const fb::Error &) {
        // Leaving anyway; the server drops the attachment.
    }
    s.open = false;
    lock.lock();
    s.ended = true;
    s.changed.notify_all();
}
