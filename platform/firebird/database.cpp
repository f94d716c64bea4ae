/*
 * Forwards its calls to one shared Connection. begin() passes the same shared pointer on, so the
 * connection may outlive this object.
 */
#include "platform/firebird/database.h"

#include "platform/firebird/connection.h"

namespace fb {

Database::Database(ConnectionParams params)
    : connection_(std::make_shared<detail::Connection>(std::move(params)))
{}

Database::~Database()
{
    // Kept statements hold the connection that stores them; without clearing, this cycle would
    // keep both alive. A moved-from object has a null pointer and nothing to clear.
    if (connection_)
        connection_->clearStatements();
}

Database::Database(Database &&) noexcept = default;

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        // The connection being replaced has the same cycle to break.
        if (connection_)
            connection_->clearStatements();
        connection_ = std::move(other.connection_);
    }
    return *this;
}

Database Database::create(ConnectionParams params, int pageSize)
{
    Database db(std::move(params));
    db.connection_->create(pageSize);
    return db;
}

void Database::open()
{
    connection_->open();
}

void Database::close()
{
    connection_->close();
}

bool Database::isOpen() const
{
    return connection_->isOpen();
}

void Database::abort() noexcept
{
    connection_->abort();
}

void Database::drop()
{
    connection_->drop();
}

Transaction Database::begin(TransactionOptions options)
{
    return Transaction(connection_, options);
}

std::chrono::steady_clock::time_point Database::lastAnswer() const
{
    return connection_->lastAnswer();
}

const ConnectionParams &Database::params() const
{
    return connection_->params();
}

} // namespace fb
