#pragma once

#include "platform/firebird/statement.h"

#include <QString>
#include <QVariantList>
#include <memory>

namespace fb {

namespace detail {
class Connection;
struct TransactionHandle;
} // namespace detail

enum class Isolation
{
    ReadCommitted, // record version, sees other transactions' commits
    Snapshot,      // sees the database as it was when the transaction began
};

struct TransactionOptions
{
    Isolation isolation = Isolation::ReadCommitted;
    bool readOnly = false;
    int lockTimeoutSeconds = 10; // wait this long on a locked record, then fail
};

// A transaction; rolled back when it goes out of scope without commit().
class Transaction
{
public:
    Transaction(std::shared_ptr<detail::Connection> connection, TransactionOptions options);
    ~Transaction();
    Transaction(Transaction &&) noexcept;
    Transaction &operator=(Transaction &&) noexcept;

    void commit();
    void rollback();
    // Commits and goes on in a new transaction with the same options.
    void commitRetaining();
    bool isActive() const;
    const TransactionOptions &options() const { return options_; }

    Statement prepare(const QString &sql);
    // The same statement for every transaction of this database, prepared once: for statements
    // run so often that preparing them would cost more than running them.
    Statement &prepareCached(const QString &sql);
    // Prepares and runs one statement; returns the affected row count.
    qint64 execute(const QString &sql, const QVariantList &params = {});
    Rows query(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant queryValue(const QString &sql, const QVariantList &params = {});

private:
    friend class Statement;
    detail::TransactionHandle &handle() const;

    std::shared_ptr<detail::Connection> connection_;
    TransactionOptions options_;
    std::unique_ptr<detail::TransactionHandle> handle_;
};

} // namespace fb
