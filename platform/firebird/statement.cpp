/*
 * Prepares SQL, binds positional parameters and brings results back as QVariant rows.
 * Statement::handle is the gate to a run: it checks the transaction, then reuses the prepared
 * statement or prepares it again when the connection's generation has changed. execute leaves the
 * values a statement returns in returned_, open hands out a Cursor that fetches row by row, and
 * query picks between the two by statement type. Preparing, running and fetching go through the
 * connection's run, with a text that names the SQL at hand.
 */
#include "platform/firebird/statement.h"

#include "platform/firebird/handles.h"
#include "platform/firebird/transaction.h"

#include <ibase.h>

namespace fb {

using namespace Firebird;
using detail::MessageBuffer;
using detail::Ref;
using detail::Status;

namespace {

constexpr unsigned dialect = 3;

QString describeSql(const QString &sql)
{
    // Folds the SQL onto one line for error messages; a text of 200 characters becomes its first
    // 157 plus three dots, 160 in all.
    QString s = sql.simplified();
    if (s.size() > 160)
        s = s.left(157) + QStringLiteral("...");
    return s;
}

bool returnsCursor(unsigned type)
{
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

} // namespace

// Cursor

Cursor::Cursor(std::unique_ptr<detail::CursorHandle> handle)
    : handle_(std::move(handle))
{}

Cursor::~Cursor()
{
    try {
        close();
    } catch (const Error &) {
        // Closing at destruction has nobody to report to.
    }
}

Cursor::Cursor(Cursor &&) noexcept = default;
Cursor &Cursor::operator=(Cursor &&) noexcept = default;

bool Cursor::next()
{
    if (!handle_ || !handle_->resultSet)
        return false;
    auto &h = *handle_;
    return h.connection->run(h.context, [&] {
        Status status;
        if (h.resultSet->fetchNext(&status, h.row.data()) != IStatus::RESULT_OK) {
            // Past the last row the stored row is emptied, so value() gives an invalid QVariant
            // instead of old data.
            row_.clear();
            return false;
        }
        row_.resize(h.row.count());
        for (unsigned i = 0; i < h.row.count(); ++i)
            row_[i] = h.row.value(i, h.blobs);
        return true;
    });
}

void Cursor::close()
{
    if (!handle_ || !handle_->resultSet)
        return;
    auto &h = *handle_;
    // Taken out of the handle before the call, so that a second close(), such as the destructor's,
    // finds nothing to do even when this one throws.
    Ref<IResultSet> resultSet = std::move(h.resultSet);
    h.connection->run(h.context, [&] {
        Status status;
        resultSet->close(&status);
        resultSet.release(); // close released the interface
    });
}

// Statement

Statement::Statement(std::shared_ptr<detail::Connection> connection, QString sql,
                     const Transaction &transaction)
    : connection_(std::move(connection))
    , sql_(std::move(sql))
{
    // Prepares at once, so that faulty SQL is reported where the statement is made and not at its
    // first run.
    handle(transaction);
}

Statement::~Statement() = default;
Statement::Statement(Statement &&) noexcept = default;
Statement &Statement::operator=(Statement &&) noexcept = default;

detail::StatementHandle &Statement::handle(const Transaction &transaction)
{
    // Comes first: it throws for an ended transaction or one from before a reconnect, so the code
    // below works with a transaction of the current connection.
    auto &tr = transaction.handle();
    if (handle_ && handle_->generation == connection_->generation())
        return *handle_;
    IAttachment *attachment = connection_->attachment();
    auto h = std::make_unique<detail::StatementHandle>();
    connection_->run(QStringLiteral("cannot prepare \"%1\"").arg(describeSql(sql_)), [&] {
        Status status;
        const QByteArray text = sql_.toUtf8();
        h->statement.reset(attachment->prepare(&status, tr.transaction.get(), unsigned(text.size()),
                                               text.constData(), dialect,
                                               IStatement::PREPARE_PREFETCH_METADATA));
        h->input.reset(h->statement->getInputMetadata(&status));
        h->output.reset(h->statement->getOutputMetadata(&status));
        h->type = h->statement->getType(&status);
        h->columns = h->output->getCount(&status);
    });
    h->generation = connection_->generation();
    // Replaced only after the whole preparation succeeded; after a failure handle_ is as it was,
    // and the next call tries again.
    handle_ = std::move(h);
    return *handle_;
}

QStringList Statement::columnNames() const
{
    QStringList names;
    if (!handle_)
        return names;
    Status status;
    for (unsigned i = 0; i < handle_->columns; ++i)
        names << QString::fromUtf8(handle_->output->getAlias(&status, i));
    return names;
}

qint64 Statement::execute(const Transaction &transaction, const QVariantList &params)
{
    auto &h = handle(transaction);
    auto &tr = transaction.handle();
    const detail::BlobContext blobs{connection_->attachment(), tr.transaction.get()};
    return connection_->run(QStringLiteral("\"%1\" failed").arg(describeSql(sql_)), [&] {
        MessageBuffer in(detail::parameterLayout(h.input.get(), params));
        for (unsigned i = 0; i < in.count(); ++i)
            in.setValue(i, params.at(qsizetype(i)), blobs);
        Status status;
        // Emptied before the call to the server, so that a failing run does not leave an earlier
        // run's values behind.
        returned_.clear();
        // A statement with output columns but no cursor, such as EXECUTE PROCEDURE, gives its
        // values in one message as part of the execution.
        if (h.columns > 0 && !returnsCursor(h.type)) {
            MessageBuffer out(detail::addRef(h.output.get()));
            h.statement->execute(&status, tr.transaction.get(), in.metadata(), in.data(),
                                 out.metadata(), out.data());
            for (unsigned i = 0; i < out.count(); ++i)
                returned_.append(out.value(i, blobs));
        } else {
            h.statement->execute(&status, tr.transaction.get(), in.metadata(), in.data(), nullptr,
                                 nullptr);
        }
        return qint64(h.statement->getAffectedRecords(&status));
    });
}

Cursor Statement::open(const Transaction &transaction, const QVariantList &params)
{
    auto &h = handle(transaction);
    auto &tr = transaction.handle();
    auto cursor = std::make_unique<detail::CursorHandle>();
    cursor->connection = connection_;
    cursor->context = QStringLiteral("\"%1\" failed").arg(describeSql(sql_));
    // These are plain pointers: the transaction must stay open while the cursor fetches.
    cursor->blobs = {connection_->attachment(), tr.transaction.get()};
    connection_->run(cursor->context, [&] {
        MessageBuffer in(detail::parameterLayout(h.input.get(), params));
        for (unsigned i = 0; i < in.count(); ++i)
            in.setValue(i, params.at(qsizetype(i)), cursor->blobs);
        cursor->row = MessageBuffer(detail::addRef(h.output.get()));
        Status status;
        // The cursor takes its own reference, so it can outlive a Statement that is prepared again
        // or destroyed.
        cursor->statement = detail::addRef(h.statement.get());
        cursor->resultSet.reset(h.statement->openCursor(
            &status, tr.transaction.get(), in.metadata(), in.data(), cursor->row.metadata(), 0));
    });
    return Cursor(std::move(cursor));
}

Rows Statement::query(const Transaction &transaction, const QVariantList &params)
{
    Rows rows;
    if (!returnsCursor(handle(transaction).type)) {
        execute(transaction, params);
        if (!returned_.isEmpty())
            rows.append(returned_);
        return rows;
    }
    Cursor cursor = open(transaction, params);
    while (cursor.next())
        rows.append(cursor.row());
    // Closed explicitly so that an error reaches the caller; the destructor would swallow it.
    cursor.close();
    return rows;
}

} // namespace fb
