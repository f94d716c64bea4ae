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

// The grid row a write is meant for: `key` tells the rows of a dialog apart and stays the same
// however the row is edited, `name` is how the user is told which row.
struct SessionRow
{
    QString key;
    QString name;
    bool isEmpty() const { return key.isEmpty(); }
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
    // Writes of one row are kept as one: a later write of the row replaces the earlier and
    // carries the row's whole effect in the dialog (replay, check, undo). A write of a row that
    // meets a lost link is kept all the same and made with the others on the next use.
    SessionRow row{};
    // Made instead of `write` on a fresh link (empty: `write` again); for a row, only the
    // columns the user changed and only where the row still holds what the dialog read.
    SqlStatement replay{};
    // The rows the write, its replay and its undo must change to count; -1: any count.
    qint64 rows = -1;
    // The row's net effect in the dialog is nothing (added and removed again): no replay.
    bool nothing = false;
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
    QString technical{};         // the database's own text, for the log
    // Rows not stored as the user saw them (another user changed or removed them meanwhile, or
    // the database refused them); every other write is stored or kept.
    QList<SessionRow> refused{};
    QString refusal{};         // the program's words for a refusal of the database
    bool othersStored = false; // with refused rows: every other write is committed

    bool stored() const { return state == WorkState::Stored; }
    // What the dialog tells the user, once: "" for a commit that stored, and for a Cancel that
    // left the database as it was. The database's own text goes to the log only.
    QString userText() const;
};

// A dialog's grid, told what became of its rows' writes.
class SessionRows
{
public:
    virtual ~SessionRows() = default;
    // A kept write of the row could not be made again as the user saw it.
    virtual void rowRefused(const SessionRow &row) = 0;
    // Every write so far is committed and the session goes on.
    virtual void rowsCommitted() = 0;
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
        for (int attempt = 1;; ++attempt) {
            try {
                return read(transaction());
            } catch (const fb::Error &e) {
                if (attempt >= Tries || !retryable(e))
                    throw;
            }
        }
    }
    // Runs a write in the live transaction (once more on a fresh link) and remembers it once
    // it succeeded. A write with a row count that changes another count changes nothing and
    // throws RowConflict. A row's write that meets a lost link is remembered before the throw.
    qint64 execute(const SessionWrite &write);
    // The last execute() threw on a lost link and kept its row's write for the next use.
    bool lastWriteKept() const { return lastKept_; }
    qint64 execute(const QString &sql, const QVariantList &params = {})
    {
        return execute(SessionWrite{{sql, params}, {}, {}});
    }

    // The grids of the dialog (not owned; each unwatches before it goes).
    void watch(SessionRows *rows) { watchers_.append(rows); }
    void unwatch(SessionRows *rows) { watchers_.removeAll(rows); }

    // OK: never throws.
    SessionResult commit();
    // A save inside the dialog: commits, and once stored the session goes on in a fresh
    // transaction.
    SessionResult commitAndContinue();
    // Cancel: never throws. Takes back what a commit with a lost answer stored after all,
    // row by row where the row is still as the dialog left it.
    SessionResult rollback() noexcept;
    bool isActive() const { return !ended_; }

    // What a failed read or write of the dialog means for its work; logs the technical text.
    // `row` names the row a refused write was meant for.
    SessionResult failure(const fb::Error &error, const SessionRow &row = {});

    // How often a read, a write and a commit are tried when the link is lost.
    static constexpr int Tries = 2;

private:
    fb::Transaction begin();
    bool unreachable(const fb::Error &error) const;
    bool retryable(const fb::Error &error) const;
    // Makes the remembered writes in a fresh transaction; a row it cannot make as the user saw
    // it is set aside in refused_ and the others are made.
    void rebuild();
    void remember(const SessionWrite &write);
    // Takes the refused rows into a result.
    SessionResult withRefused(SessionResult result);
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
    // `known`: the writes' checks told they are stored.
    SessionResult takeBack(bool known) noexcept;

    fb::Database &database_;
    fb::Transaction transaction_;
    QList<SessionWrite> writes_;
    // Writes a commit with a lost answer did store, for a Cancel to take back.
    QList<SessionWrite> stored_;
    QList<SessionRow> refused_;
    QList<SessionRows *> watchers_;
    bool outcomeUnknown_ = false;
    bool workLost_ = false;
    bool lastKept_ = false;
    bool ended_ = false;
};

// A row's write that changed no row (or another count than meant): the row is no longer as the
// user saw it.
class RowConflict : public fb::Error
{
public:
    explicit RowConflict(SessionRow row);
    const SessionRow &row() const { return row_; }

private:
    SessionRow row_;
};

// The program's words for a refusal of the database, naming the row when there is one.
QString RefusalText(const fb::Error &error, const SessionRow &row);

} // namespace desktop
