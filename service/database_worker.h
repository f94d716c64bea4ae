#pragma once

#include "platform/firebird/connection_params.h"
#include "service/database_outbox.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace fb {
class Transaction;
}

// The service's database, off the main thread. One worker thread with its own attachment does
// every blocking call; the owner's thread (the main thread) posts rows and reads and never waits
// on the network. Rows are written in the order posted, in batches, and stay queued while the
// database is unreachable or silent; reads go ahead of the queued rows and report back, or time
// out. A call that gets no answer for `silence` marks an outage: it is logged once, the link is
// cut so the worker is free again (a goodbye to the server is never cut), and the rows are
// written once the database answers.
class DatabaseWorker : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        // A call on the link without an answer for this long is an outage. Batches and reads
        // are kept small enough to take far less on a loaded server.
        std::chrono::milliseconds silence{5000};
        qsizetype capacity = 100000;
        qsizetype batch = 200;
        // Pause between attempts while the database is away, and before a failed row is tried
        // again.
        std::chrono::milliseconds retry{2000};
        // A row the database refuses this often is given up (logged), so that it cannot hold
        // back every row behind it.
        int attemptsPerRow = 3;
        // A read that has no answer by then reports failure.
        std::chrono::milliseconds readTimeout{15000};
    };

    DatabaseWorker(fb::ConnectionParams params, Settings settings, QObject *parent = nullptr);
    // Stops without waiting for queued rows.
    ~DatabaseWorker() override;

    // Queues one row; never waits. Called from the owner's thread only, as are all below.
    void post(DatabaseWrite write);

    // Runs `query` on the worker in a read-only transaction; `done` runs later in this thread
    // with the result, or with an empty result and the reason when the read failed or timed out.
    template<class T>
    void read(const QString &what, std::function<T(fb::Transaction &)> query,
              std::function<void(std::optional<T> result, const QString &error)> done)
    {
        auto result = std::make_shared<std::optional<T>>();
        submitRead(
            what, [query = std::move(query), result](fb::Transaction &tr) { *result = query(tr); },
            [done = std::move(done), result](const QString &error) {
                done(error.isEmpty() ? std::move(*result) : std::nullopt, error);
            });
    }

    // Closes the attachment once the rows queued before are written, unless a row or read comes
    // first; the next row or read opens it again.
    void closeWhenIdle();
    bool isOpen() const;
    // Rows not written yet.
    qsizetype queued() const;
    bool inOutage() const { return outage_; }

    // Gives the queued rows at most `grace` to be written (none during an outage), then ends
    // the worker; a worker blocked on a dead link is left behind. Later posts are dropped.
    // Returns the rows that stayed unwritten and writes a debug line naming them. Before it
    // returns, every row's `done` that was not called yet is called: true for a row written,
    // false for one left; a row posted later, or pushed out for room, hears false soon after.
    qsizetype stop(std::chrono::milliseconds grace);

signals:
    void debugLine(const QString &text);
    // Rows held back, lost or given up, the database gone or back: for the journal too.
    void warningLine(const QString &text);

private:
    struct Shared;

    void tellLater(std::function<void(bool)> done);
    void submitRead(const QString &what, std::function<void(fb::Transaction &)> query,
                    std::function<void(const QString &error)> done);
    void takeEvents();
    void watch();
    void startWatching();
    void beginOutage(const QString &reason);
    void endOutage();
    qsizetype finish(std::chrono::milliseconds grace, bool report);
    static void run(std::shared_ptr<Shared> shared);

    Settings settings_;
    std::shared_ptr<Shared> shared_;
    QTimer watchdog_;
    struct PendingRead
    {
        QString what;
        QElapsedTimer age;
        std::function<void(const QString &)> done;
    };
    QHash<quint64, PendingRead> pendingReads_;
    quint64 nextRead_ = 1;
    bool outage_ = false;
    QElapsedTimer outageAge_;
    quint64 droppedBefore_ = 0; // rows pushed out for room up to the last outage's end
    bool fullReported_ = false;
    bool stopped_ = false;
    std::thread thread_; // last: starts once the members above exist
};
