/*
 * Starts, ends and guards one server transaction, and offers shortcuts that prepare and run a
 * statement inside it. The connection's generation is noted at the start; once it differs, the
 * transaction belongs to a connection that is gone, and handle() refuses it. Ending the
 * transaction empties the interface pointer, which is how isActive(), handle() and the destructor
 * know that nothing is left to end.
 */
#include "platform/firebird/transaction.h"

#include "platform/firebird/handles.h"

#include <ibase.h>

namespace fb {

using namespace Firebird;
using detail::Owned;
using detail::Status;

namespace {

std::string buildTpb(const TransactionOptions &options)
{
    Status status;
    Owned<IXpbBuilder> tpb(detail::util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0));
    tpb->insertTag(&status, options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.isolation == Isolation::Snapshot) {
        tpb->insertTag(&status, isc_tpb_concurrency);
    } else {
        tpb->insertTag(&status, isc_tpb_read_committed);
        tpb->insertTag(&status, isc_tpb_rec_version);
    }
    tpb->insertTag(&status, isc_tpb_wait);
    // With zero or less no limit is written, and isc_tpb_wait alone waits on a locked record for
    // as long as it stays locked.
    if (options.lockTimeoutSeconds > 0)
        tpb->insertInt(&status, isc_tpb_lock_timeout, options.lockTimeoutSeconds);
    return std::string(reinterpret_cast<const char *>(tpb->getBuffer(&status)),
                       tpb->getBufferLength(&status));
}

} // namespace

Transaction::Transaction(std::shared_ptr<detail::Connection> connection, TransactionOptions options)
    : connection_(std::move(connection))
    , options_(options)
    , handle_(std::make_unique<detail::TransactionHandle>())
{
    IAttachment *attachment = connection_->attachment();
    connection_->run(QStringLiteral("cannot start a transaction"), [&] {
        const std::string tpb = buildTpb(options_);
        Status status;
        handle_->transaction.reset(attachment->startTransaction(
            &status, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.data())));
    });
    handle_->generation = connection_->generation();
}

Transaction::~Transaction()
{
    if (isActive()) {
        try {
            rollback();
        } catch (const Error &) {
            // Nothing to report to at destruction; the server rolls back a dead transaction.
        }
    }
}

Transaction::Transaction(Transaction &&) noexcept = default;

Transaction &Transaction::operator=(Transaction &&other) noexcept
{
    if (this != &other) {
        // The local's destructor runs after the new members are in place; a plain member move
        // would drop the old handle without that rollback.
        Transaction old(std::move(*this)); // rolls back what this held
        connection_ = std::move(other.connection_);
        options_ = other.options_;
        handle_ = std::move(other.handle_);
    }
    return *this;
}

bool Transaction::isActive() const
{
    return connection_ && handle_ && handle_->transaction &&
           handle_->generation == connection_->generation();
}

detail::TransactionHandle &Transaction::handle() const
{
    // An ended or moved-from transaction gives a plain error; a changed generation gives one with
    // connectionLost set, on which runScript stops in any case.
    if (!connection_ || !handle_ || !handle_->transaction)
        throw Error(QStringLiteral("the transaction is not active"));
    if (handle_->generation != connection_->generation())
        throw Error(QStringLiteral("the connection to the database was lost; the transaction "
                                   "was rolled back"),
                    0, 0, true);
    return *handle_;
}

void Transaction::commit()
{
    auto &h = handle();
    connection_->run(QStringLiteral("cannot commit"), [&] {
        Status status;
        // The release below is reached only when the commit succeeds; otherwise the transaction
        // still counts as active and the destructor tries to roll it back.
        h.transaction->commit(&status);
        h.transaction.release(); // commit released the interface
    });
}

void Transaction::commitRetaining()
{
    auto &h = handle();
    connection_->run(QStringLiteral("cannot commit"), [&] {
        Status status;
        h.transaction->commitRetaining(&status);
    });
}

void Transaction::rollback()
{
    // After a reconnect the work is already undone, so this returns quietly where handle() would
    // throw. A transaction that was already ended does throw below.
    if (handle_ && handle_->transaction && connection_ &&
        handle_->generation != connection_->generation()) {
        handle_->transaction.reset(); // died with its connection
        return;
    }
    auto &h = handle();
    connection_->run(QStringLiteral("cannot roll back"), [&] {
        Status status;
        h.transaction->rollback(&status);
        h.transaction.release();
    });
}

Statement Transaction::prepare(const QString &sql)
{
    return Statement(connection_, sql, *this);
}

Statement &Transaction::prepareCached(const QString &sql)
{
    return connection_->cachedStatement(connection_, sql, *this);
}

qint64 Transaction::execute(const QString &sql, const QVariantList &params)
{
    // The statement is a temporary, so values from RETURNING are lost here; query() hands them
    // back as a row.
    return prepare(sql).execute(*this, params);
}

Rows Transaction::query(const QString &sql, const QVariantList &params)
{
    return prepare(sql).query(*this, params);
}

QVariant Transaction::queryValue(const QString &sql, const QVariantList &params)
{
    // Reads all rows before taking the first, so the SQL should limit a large result itself. A
    // NULL column gives a null value, distinct from the invalid QVariant for no row, though
    // isNull() is true for both.
    const Rows rows = query(sql, params);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

} // namespace fb
