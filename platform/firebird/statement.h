#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace fb {

namespace detail {
class Connection;
struct StatementHandle;
struct CursorHandle;
} // namespace detail

class Transaction;

// Result rows. Values: NULL as QVariant::fromValue(nullptr); SMALLINT and INTEGER as int,
// BIGINT as qint64, scaled numbers and floats as double, BOOLEAN as bool, text as QString,
// TIMESTAMP as QDateTime (local, milliseconds), DATE, TIME, BLOB sub-type 0 as QByteArray,
// text BLOBs as QString.
using Row = QVariantList;
using Rows = QList<Row>;

inline bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Column values with NULL read as zero, empty or false, as both programs read their tables.
inline int intOf(const QVariant &v)
{
    return isNull(v) ? 0 : v.toInt();
}

inline QString textOf(const QVariant &v)
{
    return isNull(v) ? QString() : v.toString();
}

inline double doubleOf(const QVariant &v)
{
    return isNull(v) ? 0.0 : v.toDouble();
}

inline bool boolOf(const QVariant &v)
{
    return !isNull(v) && v.toBool();
}

// Rows of an open statement, fetched one at a time.
class Cursor
{
public:
    explicit Cursor(std::unique_ptr<detail::CursorHandle> handle);
    ~Cursor();
    Cursor(Cursor &&) noexcept;
    Cursor &operator=(Cursor &&) noexcept;

    bool next();
    const Row &row() const { return row_; }
    QVariant value(int column) const { return row_.value(column); }
    void close();

private:
    std::unique_ptr<detail::CursorHandle> handle_;
    Row row_;
};

// A prepared statement with positional parameters ("?"). Usable with any transaction of its
// database; prepared again when the connection was reopened.
class Statement
{
public:
    Statement(std::shared_ptr<detail::Connection> connection, QString sql,
              const Transaction &transaction);
    ~Statement();
    Statement(Statement &&) noexcept;
    Statement &operator=(Statement &&) noexcept;

    // Runs the statement; returns the affected row count. Values a statement returns
    // (RETURNING, EXECUTE PROCEDURE) are in returned().
    qint64 execute(const Transaction &transaction, const QVariantList &params = {});
    Cursor open(const Transaction &transaction, const QVariantList &params = {});
    Rows query(const Transaction &transaction, const QVariantList &params = {});

    const Row &returned() const { return returned_; }
    QStringList columnNames() const;
    const QString &sql() const { return sql_; }

private:
    detail::StatementHandle &handle(const Transaction &transaction);

    std::shared_ptr<detail::Connection> connection_;
    QString sql_;
    std::unique_ptr<detail::StatementHandle> handle_;
    Row returned_;
};

} // namespace fb
