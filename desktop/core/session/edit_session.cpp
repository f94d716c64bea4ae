/*
 * Keeps a dialog's database work as a list of repeatable writes beside one live transaction, so
 * that a lost link costs the transaction but not the work. execute() puts a write into both; after
 * a loss the next transaction() call makes the list again through rebuild(). A commit whose answer
 * is lost sets outcomeUnknown_, which resolve() or rollback() settles by running the writes'
 * checks. Work such a commit did store moves from writes_ to stored_, where a later Cancel finds
 * it to undo. Failures come back as a SessionResult, whose userText() words them.
 */
#include "desktop/core/session/edit_session.h"

#include "platform/logging/logger.h"

#include <QCoreApplication>
#include <algorithm>

namespace desktop {

namespace {

// Lends tr() with the translation context of TEditSession to code outside that class. The context
// string is part of the lookup, so changing it detaches existing translations.
struct SessionTexts
{
    Q_DECLARE_TR_FUNCTIONS(desktop::TEditSession)
};

} // namespace

QString SessionResult::userText() const
{
    if (!refused.isEmpty()) {
        QStringList names;
        for (const SessionRow &row : refused)
            names << QStringLiteral("- ") + row.name;
        // Only takeBack() yields Stored together with refused rows, because withRefused() turns
        // that pair into Kept.
        if (state == WorkState::Stored) // a Cancel that found rows changed since
            return SessionTexts::tr("Ihre Änderungen waren bereits in der Datenbank gespeichert. "
                                    "Diese Zeilen hat inzwischen ein anderer Benutzer geändert; "
                                    "sie bleiben, wie er sie gespeichert hat:\n%1")
                .arg(names.join(QLatin1Char('\n')));
        // The copy has no refused rows, so the recursive call goes straight to the switch and ends
        // after one level.
        SessionResult rest = *this;
        rest.refused.clear();
        const QString restText = othersStored
                                     ? SessionTexts::tr("Alle anderen Änderungen sind gespeichert.")
                                     : rest.userText();
        // With one refused row, state Kept and no refusal text, restText is empty and no stray
        // line break is appended.
        return SessionTexts::tr("Diese Zeilen sind nicht gespeichert, weil ein anderer Benutzer "
                                "sie inzwischen geändert oder gelöscht hat oder die Datenbank "
                                "sie nicht annimmt:\n%1\nIhre Werte bleiben in der Tabelle.")
                   .arg(names.join(QLatin1Char('\n'))) +
               (restText.isEmpty() ? QString() : QLatin1Char('\n') + restText);
    }
    switch (state) {
    case WorkState::Stored:
        if (outcomeUnknown) // a Cancel that found the work stored and could not take it back
            return SessionTexts::tr("Ihre Änderungen waren bereits in der Datenbank gespeichert "
                                    "und ließen sich nicht zurücknehmen.");
        return {};
    case WorkState::Discarded:
        return {};
    case WorkState::Kept:
        if (outcomeUnknown)
            return SessionTexts::tr(
                "Die Verbindung zur Datenbank brach beim Speichern ab. Ihre Änderungen bleiben "
                "erhalten; beim nächsten Versuch wird geprüft, ob sie bereits gespeichert sind.");
        // Tested after outcomeUnknown, because a lost commit answer sets both flags and "not
        // stored" would then claim too much.
        if (connectionLost)
            return SessionTexts::tr(
                "Die Verbindung zur Datenbank ist unterbrochen. Ihre Änderungen sind nicht "
                "gespeichert, bleiben aber erhalten: versuchen Sie es erneut, sobald die "
                "Datenbank wieder erreichbar ist.");
        return refusal;
    case WorkState::Lost:
        if (outcomeUnknown)
            return SessionTexts::tr("Die Verbindung zur Datenbank ist unterbrochen. Ob Ihre "
                                    "Änderungen beim letzten Speichern ankamen, ist nicht "
                                    "bekannt.");
        return SessionTexts::tr("Ihre Änderungen ließen sich nach der unterbrochenen Verbindung "
                                "nicht erneut schreiben und sind nicht gespeichert.") +
               (refusal.isEmpty() ? QString() : QLatin1Char('\n') + refusal);
    }
    return refusal;
}

// The base is initialised before row_, so row.name is still intact when the message is built and
// the move comes after it.
RowConflict::RowConflict(SessionRow row)
    : fb::Error(QStringLiteral("row %1 is no longer as the dialog read it").arg(row.name))
    , row_(std::move(row))
{}

QString RefusalText(const fb::Error &error, const SessionRow &row)
{
    const QString name = row.isEmpty() ? SessionTexts::tr("Ihre Änderung") : row.name;
    if (dynamic_cast<const RowConflict *>(&error))
        return SessionTexts::tr("%1: ein anderer Benutzer hat die Zeile inzwischen geändert oder "
                                "gelöscht. Ihre Änderung ist nicht gespeichert.")
            .arg(name);
    // From here the case is chosen by English fragments of the message; a text that holds none of
    // them ends in the general sentence at the bottom.
    const QString message = error.message();
    if (message.contains(QLatin1String("PRIMARY or UNIQUE KEY")) ||
        message.contains(QLatin1String("duplicate value")))
        return SessionTexts::tr("%1: diesen Eintrag gibt es in der Datenbank schon.").arg(name);
    if (message.contains(QLatin1String("FOREIGN KEY")))
        return SessionTexts::tr("%1: der Eintrag gehört zu einem Gerät, das es nicht (mehr) "
                                "gibt, oder andere Einträge hängen an ihm.")
            .arg(name);
    if (message.contains(QLatin1String("lock conflict")) ||
        message.contains(QLatin1String("update conflict")) ||
        message.contains(QLatin1String("deadlock")))
        return SessionTexts::tr("%1: ein anderer Benutzer bearbeitet die Zeile gerade. Versuchen "
                                "Sie es später erneut.")
            .arg(name);
    if (message.contains(QLatin1String("string right truncation")))
        return SessionTexts::tr("%1: ein Text ist länger, als die Datenbank speichert.").arg(name);
    if (message.contains(QLatin1String("numeric overflow")))
        return SessionTexts::tr("%1: eine Zahl ist größer, als die Datenbank speichert.").arg(name);
    return SessionTexts::tr("%1: die Datenbank nimmt die Änderung nicht an.").arg(name);
}

// database_ must stay declared before transaction_, because begin() uses it while transaction_ is
// being initialised.
TEditSession::TEditSession(fb::Database &database)
    : database_(database)
    , transaction_(begin())
{}

// Replays, read-backs and undo runs start here too, so they share these options. Read Committed
// lets a later statement see what others committed after the start, which the row comparisons rely
// on to notice foreign changes.
fb::Transaction TEditSession::begin()
{
    return database_.begin({fb::Isolation::ReadCommitted, false, 10});
}

bool TEditSession::unreachable(const fb::Error &error) const
{
    // A refused connect is no lost link to the driver, but the same to the dialog.
    return error.connectionLost() || !database_.isOpen();
}

// After the end transaction() hands out the old transaction without rebuilding it, so a second try
// would only meet the same dead one.
bool TEditSession::retryable(const fb::Error &error) const
{
    return unreachable(error) && !ended_;
}

// Keeps at most one entry per row key, in the place of the row's first write, so the replay order
// stays stable. A row added, edited and removed again is appended, replaced and then dropped.
// Writes without a row are appended each time.
void TEditSession::remember(const SessionWrite &write)
{
    if (!write.row.isEmpty()) {
        for (qsizetype i = 0; i < writes_.size(); ++i) {
            if (writes_.at(i).row.key != write.row.key)
                continue;
            // The row's whole effect so far replaces what was kept of it.
            if (write.nothing)
                writes_.removeAt(i);
            else
                writes_[i] = write;
            return;
        }
        // The row has no entry and no net effect, so there is nothing to make again.
        if (write.nothing)
            return;
    }
    writes_.append(write);
}

// Throws when the link fails again; writes_, refused_ and transaction_ are untouched until the
// loop is through, so the next call can start over from the same list.
void TEditSession::rebuild()
{
    // Built aside: a lost link half way leaves nothing half made for the next try.
    fb::Transaction fresh = begin();
    QList<SessionWrite> made;
    QList<SessionRow> refused;
    for (const SessionWrite &write : std::as_const(writes_)) {
        // A row's `write` starts from what the old transaction held, which is gone. If a value was
        // read as 1 and edited to 2, then 3, the last write expects 2, but the fresh transaction
        // still shows 1; the replay goes from 1 to 3.
        const SqlStatement &statement = write.replay.isEmpty() ? write.write : write.replay;
        try {
            const qint64 rows = fresh.execute(statement.sql, statement.params);
            // A negative count accepts any result. Otherwise a different count, typically 0, means
            // the values compared in the WHERE clause no longer match.
            if (write.rows < 0 || rows == write.rows) {
                made.append(write);
                continue;
            }
            logging::logWarning(
                QStringLiteral("A write made again found its row changed: %1").arg(write.row.name));
        } catch (const fb::Error &e) {
            if (unreachable(e))
                throw;
            logging::logWarning(QStringLiteral("A write made again was refused (%1): %2")
                                    .arg(write.row.name, e.message()));
        }
        // Another user changed or removed the row, or took its key, meanwhile: theirs stays,
        // and the dialog's other work goes on without it.
        if (write.row.isEmpty())
            workLost_ = true;
        else
            refused << write.row;
    }
    // Refused rows leave the list here, so a later replay or commit does not try them again.
    writes_ = made;
    refused_ += refused;
    transaction_ = std::move(fresh);
    // Watchers are told last, when the session's members already describe the new transaction.
    for (const SessionRow &row : std::as_const(refused))
        for (SessionRows *watcher : std::as_const(watchers_))
            watcher->rowRefused(row);
}

// Hands each refusal over once: refused_ is emptied, so the next result does not name the same
// rows again. A result with refused rows must not stay Stored, or stored() would report the whole
// work as saved.
SessionResult TEditSession::withRefused(SessionResult result)
{
    result.refused += refused_;
    refused_.clear();
    if (!result.refused.isEmpty() && result.state == WorkState::Stored)
        result.state = WorkState::Kept;
    return result;
}

// The first check that yields 0 settles it as Absent. If no check yields 0, one that ran is enough
// for Present, even when other writes have none.
TEditSession::Presence TEditSession::presence(fb::Transaction &look) const
{
    bool checked = false;
    for (const SessionWrite &write : writes_) {
        if (write.check.isEmpty())
            continue;
        checked = true;
        // A commit is whole: one write that did not arrive means none did.
        if (look.queryValue(write.check.sql, write.check.params).toLongLong() == 0)
            return Presence::Absent;
    }
    // An empty list counts as Present: there is nothing that would have to be written again.
    return checked || writes_.isEmpty() ? Presence::Present : Presence::Unknown;
}

bool TEditSession::writesPresent(fb::Transaction &look) const
{
    // Writes without a check may be made again, so when nothing tells, they are.
    return presence(look) == Presence::Present;
}

bool TEditSession::resolve()
{
    fb::Transaction fresh = begin();
    const bool stored = writesPresent(fresh);
    // Cleared only after the checks have answered. If begin() or a check throws, the flag stays
    // set and the next use asks again.
    outcomeUnknown_ = false;
    if (!stored) {
        fresh.rollback();
        rebuild();
        return false;
    }
    // Moved rather than dropped, because the dialog is still open and a Cancel must be able to
    // undo this work. The fresh transaction then carries only later writes.
    stored_.append(writes_);
    writes_.clear();
    transaction_ = std::move(fresh);
    for (SessionRows *watcher : std::as_const(watchers_))
        watcher->rowsCommitted();
    return true;
}

fb::Transaction &TEditSession::transaction()
{
    if (!ended_) {
        // Must come before the rebuild: replaying first would write work a second time that the
        // lost commit had already stored.
        if (outcomeUnknown_)
            resolve();
        if (!transaction_.isActive())
            rebuild();
    }
    return transaction_;
}

qint64 TEditSession::execute(const SessionWrite &write)
{
    qint64 rows = 0;
    lastKept_ = false;
    for (int attempt = 1;; ++attempt) {
        try {
            // An empty statement touches no row and does not need the link, but it still reaches
            // remember(), which may have to drop the row's entry.
            rows = write.write.isEmpty()
                       ? 0
                       : transaction().execute(write.write.sql, write.write.params);
            break;
        } catch (const fb::Error &e) {
            // The second try calls transaction(), which replays the earlier writes. This one is
            // not in the list yet, so it is not made twice.
            if (attempt < Tries && retryable(e))
                continue;
            // Kept for the next use, which makes it with the others on a fresh link; not
            // while a lost commit answer is unresolved, whose check would miss it.
            if (unreachable(e) && !write.row.isEmpty() && !ended_ && !outcomeUnknown_) {
                remember(write);
                lastKept_ = true;
            }
            throw;
        }
    }
    // Thrown before remember(), so a write that missed its row is never replayed. With rows = 1, a
    // row changed by another user gives 0 and ends here.
    if (write.rows >= 0 && !write.write.isEmpty() && rows != write.rows)
        throw RowConflict(write.row);
    remember(write);
    return rows;
}

// Besides wording the error, this collects what a rebuild left behind: workLost_ is reported once
// and reset, and refused rows are passed on. For a lost link `refusal` stays empty, since
// userText() has its own sentence for that.
SessionResult TEditSession::failure(const fb::Error &error, const SessionRow &row)
{
    logging::logWarning(
        QStringLiteral("Database work of a dialog failed: %1").arg(error.message()));
    SessionResult result{WorkState::Kept, unreachable(error), outcomeUnknown_, error.message()};
    if (!result.connectionLost)
        result.refusal = RefusalText(error, row);
    if (workLost_) {
        workLost_ = false;
        result.state = WorkState::Lost;
    }
    return withRefused(result);
}

SessionResult TEditSession::commit()
{
    if (ended_)
        return {};
    // With two tries, a first commit that loses its answer is followed by transaction(), which
    // reads back. If the work arrived, the second commit closes an empty transaction; if not, it
    // commits the replayed writes.
    for (int attempt = 1;; ++attempt) {
        try {
            transaction(); // resolves an earlier lost answer, rebuilds after a lost link
        } catch (const fb::Error &e) {
            return failure(e);
        }
        try {
            transaction_.commit();
            break;
        } catch (const fb::Error &e) {
            if (!e.connectionLost())
                return failure(e); // refused: the transaction is still there
            // The commit may have been done on the server: the next use reads back.
            outcomeUnknown_ = true;
            // outcomeUnknown_ stays set after the last try, so the result says Kept with an
            // unknown outcome and the next use or Cancel finds out.
            if (attempt >= Tries)
                return failure(e);
            logging::logWarning(
                QStringLiteral("The answer to a commit was lost: %1").arg(e.message()));
        }
    }
    // A confirmed commit leaves nothing to replay and nothing for a Cancel to take back, including
    // work found stored by resolve().
    writes_.clear();
    stored_.clear();
    if (!refused_.isEmpty() || workLost_) {
        // The rest is stored; the refused rows stay with the dialog, which goes on afresh.
        SessionResult result = withRefused({workLost_ ? WorkState::Lost : WorkState::Kept});
        workLost_ = false;
        result.othersStored = true;
        for (SessionRows *watcher : std::as_const(watchers_))
            watcher->rowsCommitted();
        // ended_ stays false here. The next transaction() call finds the committed transaction
        // inactive and, with writes_ empty, simply begins a new one.
        return result;
    }
    ended_ = true;
    return {};
}

SessionResult TEditSession::commitAndContinue()
{
    const SessionResult result = commit();
    // When rows were refused, commit() has already told the watchers and left the session open, so
    // only the Stored case is handled here.
    if (result.stored()) {
        ended_ = false; // the next use begins afresh
        for (SessionRows *watcher : std::as_const(watchers_))
            watcher->rowsCommitted();
    }
    return result;
}

SessionResult TEditSession::takeBack(bool known) noexcept
{
    QList<SessionWrite> undone = stored_;
    stored_.clear();
    // The newest write is undone first, so a row that depends on an earlier one is gone before
    // that one is removed.
    std::reverse(undone.begin(), undone.end());
    // One write without an undo stops the whole attempt, so that the work is not taken back in
    // part from the outset.
    const bool complete = std::all_of(undone.cbegin(), undone.cend(), [](const SessionWrite &w) {
        return !w.undo.isEmpty() || w.nothing;
    });
    // Stored with an unknown outcome is what userText() words as "could not be taken back"; it is
    // returned unless the undo gets further.
    SessionResult kept{WorkState::Stored, false, true, {}};
    if (!complete)
        return kept;
    try {
        fb::Transaction undo = begin();
        for (const SessionWrite &write : std::as_const(undone)) {
            if (write.undo.isEmpty())
                continue;
            // A row another user changed since is theirs now: it is not taken back.
            try {
                // With rows = 1 and a result of 0, the row is refused if the write is known to be
                // stored, but passes if that is unknown.
                const qint64 rows = undo.execute(write.undo.sql, write.undo.params);
                // Unknown whether it arrived: a row not found was not written.
                if (write.rows < 0 || rows == write.rows || (!known && rows == 0))
                    continue;
            } catch (const fb::Error &e) {
                if (unreachable(e))
                    throw;
                logging::logWarning(
                    QStringLiteral("A stored write could not be taken back: %1").arg(e.message()));
            }
            kept.refused << write.row;
        }
        // Commits the undos that worked even when some rows were refused; those are named in the
        // result.
        undo.commit();
    } catch (const fb::Error &e) {
        logging::logWarning(
            QStringLiteral("Stored work could not be taken back: %1").arg(e.message()));
        kept.technical = e.message();
        // Without the commit no row was taken back, so naming single rows would suggest that the
        // others were.
        kept.refused.clear();
        return kept;
    }
    if (!kept.refused.isEmpty())
        return kept;
    return {WorkState::Discarded};
}

SessionResult TEditSession::rollback() noexcept
{
    if (ended_)
        return {WorkState::Discarded};
    // Set first, so the session counts as ended whichever way the steps below turn out.
    ended_ = true;
    bool known = true;
    try {
        if (transaction_.isActive())
            transaction_.rollback();
    } catch (const fb::Error &) {
        // A lost link ends the transaction on the server as well.
    }
    if (outcomeUnknown_) {
        // Whether the last commit arrived decides what there is to take back.
        outcomeUnknown_ = false;
        try {
            fb::Transaction look = begin();
            // When nothing tells, the writes may be stored: their undo puts back what was
            // there before, which changes nothing where they did not arrive.
            const Presence present = presence(look);
            if (present != Presence::Absent)
                stored_.append(writes_);
            known = present == Presence::Present;
            look.rollback();
        } catch (const fb::Error &e) {
            writes_.clear();
            logging::logWarning(QStringLiteral("After a lost commit answer it is unknown whether "
                                               "the work was stored: %1")
                                    .arg(e.message()));
            return {WorkState::Lost, true, true, e.message()};
        }
    }
    // What was not committed went with the transaction; only stored_ can still need an undo. An
    // ordinary Cancel finds it empty and is done.
    writes_.clear();
    if (stored_.isEmpty())
        return {WorkState::Discarded};
    return takeBack(known);
}

} // namespace desktop
