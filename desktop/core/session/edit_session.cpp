#include "desktop/core/session/edit_session.h"

#include "platform/logging/logger.h"

#include <QCoreApplication>
#include <algorithm>

namespace desktop {

namespace {

struct SessionTexts
{
    Q_DECLARE_TR_FUNCTIONS(desktop::TEditSession)
};

} // namespace

QString SessionResult::userText() const
{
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
        if (connectionLost)
            return SessionTexts::tr(
                "Die Verbindung zur Datenbank ist unterbrochen. Ihre Änderungen sind nicht "
                "gespeichert, bleiben aber erhalten: versuchen Sie es erneut, sobald die "
                "Datenbank wieder erreichbar ist.");
        return technical;
    case WorkState::Lost:
        if (outcomeUnknown)
            return SessionTexts::tr("Die Verbindung zur Datenbank ist unterbrochen. Ob Ihre "
                                    "Änderungen beim letzten Speichern ankamen, ist nicht "
                                    "bekannt.");
        return SessionTexts::tr("Ihre Änderungen ließen sich nach der unterbrochenen Verbindung "
                                "nicht erneut schreiben und sind nicht gespeichert.") +
               QLatin1Char('\n') + technical;
    }
    return technical;
}

TEditSession::TEditSession(fb::Database &database)
    : database_(database)
    , transaction_(begin())
{}

fb::Transaction TEditSession::begin()
{
    return database_.begin({fb::Isolation::ReadCommitted, false, 10});
}

bool TEditSession::unreachable(const fb::Error &error) const
{
    // A refused connect is no lost link to the driver, but the same to the dialog.
    return error.connectionLost() || !database_.isOpen();
}

bool TEditSession::retryable(const fb::Error &error) const
{
    return unreachable(error) && !ended_;
}

void TEditSession::rebuild()
{
    // Built aside: a failure half way leaves nothing half made for the next try.
    fb::Transaction fresh = begin();
    for (const SessionWrite &write : std::as_const(writes_)) {
        try {
            fresh.execute(write.write.sql, write.write.params);
        } catch (const fb::Error &e) {
            if (unreachable(e))
                throw;
            // The database no longer takes what the user did (another user changed the rows):
            // the work cannot be kept, and the dialog goes on from what is stored.
            writes_.clear();
            workLost_ = true;
            transaction_ = begin();
            throw;
        }
    }
    transaction_ = std::move(fresh);
}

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
    outcomeUnknown_ = false;
    if (!stored) {
        fresh.rollback();
        rebuild();
        return false;
    }
    stored_.append(writes_);
    writes_.clear();
    transaction_ = std::move(fresh);
    return true;
}

fb::Transaction &TEditSession::transaction()
{
    if (!ended_) {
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
    try {
        rows = transaction().execute(write.write.sql, write.write.params);
    } catch (const fb::Error &e) {
        if (!retryable(e))
            throw;
        rows = transaction().execute(write.write.sql, write.write.params);
    }
    writes_.append(write);
    return rows;
}

SessionResult TEditSession::failure(const fb::Error &error)
{
    logging::logWarning(
        QStringLiteral("Database work of a dialog failed: %1").arg(error.message()));
    SessionResult result{WorkState::Kept, unreachable(error), outcomeUnknown_, error.message()};
    if (workLost_) {
        workLost_ = false;
        result.state = WorkState::Lost;
    }
    return result;
}

SessionResult TEditSession::commit()
{
    if (ended_)
        return {};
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
            if (attempt == 2)
                return failure(e);
            logging::logWarning(
                QStringLiteral("The answer to a commit was lost: %1").arg(e.message()));
        }
    }
    ended_ = true;
    writes_.clear();
    stored_.clear();
    return {};
}

SessionResult TEditSession::commitAndContinue()
{
    const SessionResult result = commit();
    if (result.stored())
        ended_ = false; // the next use begins afresh
    return result;
}

SessionResult TEditSession::takeBack() noexcept
{
    QList<SessionWrite> undone = stored_;
    stored_.clear();
    std::reverse(undone.begin(), undone.end());
    const bool complete = std::all_of(undone.cbegin(), undone.cend(),
                                      [](const SessionWrite &w) { return !w.undo.isEmpty(); });
    SessionResult kept{WorkState::Stored, false, true, {}};
    if (!complete)
        return kept;
    try {
        fb::Transaction undo = begin();
        for (const SessionWrite &write : std::as_const(undone))
            undo.execute(write.undo.sql, write.undo.params);
        undo.commit();
    } catch (const fb::Error &e) {
        logging::logWarning(
            QStringLiteral("Stored work could not be taken back: %1").arg(e.message()));
        kept.technical = e.message();
        return kept;
    }
    return {WorkState::Discarded};
}

SessionResult TEditSession::rollback() noexcept
{
    if (ended_)
        return {WorkState::Discarded};
    ended_ = true;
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
            if (presence(look) != Presence::Absent)
                stored_.append(writes_);
            look.rollback();
        } catch (const fb::Error &e) {
            writes_.clear();
            logging::logWarning(QStringLiteral("After a lost commit answer it is unknown whether "
                                               "the work was stored: %1")
                                    .arg(e.message()));
            return {WorkState::Lost, true, true, e.message()};
        }
    }
    writes_.clear();
    if (stored_.isEmpty())
        return {WorkState::Discarded};
    return takeBack();
}

} // namespace desktop
