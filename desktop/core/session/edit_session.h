#pragma once

#include "platform/firebird/database.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <utility>

namespace desktop {

struct SqlStatement
{
    QString sql;
    QVariantList params;
    bool isEmpty() const { return sql.isEmpty(); }
};

// A write of a dialog, with how to tell afterwards whether it is in the database and how to take
// it back once stored.
struct SessionWrite
{
    SqlStatement write;
    // One value, non-zero while the write's effect is in the database. Empty for a write that
    // may simply be made again (an update to given values).
    SqlStatement check;
    // Takes the stored write back; empty when it cannot be. An undo without a check must change
    // nothing where the write did not arrive (it writes back the values from before it).
    SqlStatement undo;
};

// What became of a dialog's work.
enum class WorkState
{
    Stored,    // in the database
    Kept,      // not stored, kept whole for a retry or Cancel
    Lost,      // not stored, and it could not be kept
    Discarded, // Cancel: the database is as it was before the dialog
};

struct SessionResult
{
    WorkState state = WorkState::Stored;
    bool connectionLost = false; // the database could not be reached
    bool outcomeUnknown = false; // a commit's answer was lost: the next try finds out
    QString technical;           // the database's own text, for the log

    bool stored() const { return state == WorkState::Stored; }
    // What the dialog tells the user, once: "" for a commit that stored, and for a Cancel that
    // left the database as it was. A refusal of the database itself is shown as it came.
    QString userText() const;
};

// The one transaction of a modal editing dialog, and its way back after a lost database link.
// Every write is remembered; when the link was lost the next use begins a fresh transaction and
// makes those writes again. A read or write that meets a lost link is tried once more on a
// fresh link, so the first action after the server came back works. A commit whose answer was
// lost is resolved by reading back what it wrote: stored work is never written twice, work that
// did not arrive is written again. Commit and rollback end it.
class TEditSession
{
public:
    // Throws fb::Error when the transaction cannot start.
    explicit TEditSession(fb::Database &database);

    // The live transaction, after a lost link a fresh one holding every write made so far.
    // Throws fb::Error when the database cannot be reached or refuses a write made again.
    fb::Transaction &transaction();
    // Runs a read in the live transaction, once more on a fresh link when the link was lost.
    template<typename Read>
    auto read(Read &&read) -> decltype(read(std::declval<fb::Transaction &>()))
    {
        try {
            return read(transaction());
        } catch (const fb::Error &e) {
            if (!retryable(e))
                throw;
        }
        return read(transaction());
    }
    // Runs a write in the live transaction (once more on a fresh link) and remembers it once
    // it succeeded.
    qint64 execute(const SessionWrite &write);
    qint64 execute(const QString &sql, const QVariantList &params = {})
    {
        return execute(SessionWrite{{sql, params}, {}, {}});
    }

    // OK: never throws.
    SessionResult commit();
    // A save inside the dialog: commits, and once stored the session goes on in a fresh
    // transaction.
    SessionResult commitAndContinue();
    // Cancel: never throws. Takes back what a commit with a lost answer stored after all.
    SessionResult rollback() noexcept;
    bool isActive() const { return !ended_; }

    // What a failed read or write of the dialog means for its work; logs the technical text.
    SessionResult failure(const fb::Error &error);

private:
    fb::Transaction begin();
    bool unreachable(const fb::Error &error) const;
    bool retryable(const fb::Error &error) const;
    // Makes the remembered writes in a fresh transaction.
    void rebuild();
    enum class Presence
    {
        Present,
        Absent,
        Unknown // no write has a check
    };
    // Whether the remembered writes are in the database, as far as their checks tell.
    Presence presence(fb::Transaction &look) const;
    bool writesPresent(fb::Transaction &look) const;
    // After a commit with a lost answer: true when its writes are in the database (then they
    // are done with), else they are made again in a fresh transaction.
    bool resolve();
    SessionResult takeBack() noexcept;

    fb::Database &database_;
    fb::Transaction transaction_;
    QList<SessionWrite> writes_;
    // Writes a commit with a lost answer did store, for a Cancel to take back.
    QList<SessionWrite> stored_;
    bool outcomeUnknown_ = false;
    bool workLost_ = false;
    bool ended_ = false;
};

} // namespace desktop
