#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace fb {
class Transaction;
}

// One row for the database, written by the database worker in the order it was posted.
struct DatabaseWrite
{
    // Names the row in log lines.
    QString what;
    // Writes the row in the worker's transaction. `again` is set when an earlier attempt may
    // have reached the database (its answer was lost): the write must then still leave the
    // database as one attempt would.
    std::function<void(fb::Transaction &transaction, bool again)> apply;
    // Optional: told in the owner's thread whether the row was committed (true) or given up.
    std::function<void(bool stored)> done = nullptr;
};

// The rows waiting for the database, oldest first. Rows stay in the outbox while they are
// being written and leave it only once their transaction committed, so a write cut off midway
// is tried again. It holds at most `capacity` rows: a row posted to a full outbox pushes the
// oldest out, and those are counted.
class DatabaseOutbox
{
public:
    struct Entry
    {
        quint64 sequence = 0;
        DatabaseWrite write;
        int attempts = 0; // failed attempts so far
    };

    explicit DatabaseOutbox(qsizetype capacity);

    // Appends the row; returns the oldest row when it had to go to make room.
    std::optional<DatabaseWrite> push(DatabaseWrite write);
    // Copies of the oldest rows, at most `count`.
    QList<Entry> front(qsizetype count) const;
    // The rows up to and including `sequence` were written: they leave the outbox. Rows that
    // were pushed out meanwhile are simply no longer there.
    void remove(quint64 throughSequence);
    // An attempt on the rows up to and including `sequence` failed; returns the attempts of the
    // oldest row now.
    int failed(quint64 throughSequence);

    qsizetype size() const { return qsizetype(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    qsizetype capacity() const { return capacity_; }
    // Rows pushed out for room since the outbox was made.
    quint64 dropped() const { return dropped_; }

private:
    qsizetype capacity_;
    std::deque<Entry> entries_;
    quint64 nextSequence_ = 1;
    quint64 dropped_ = 0;
};
