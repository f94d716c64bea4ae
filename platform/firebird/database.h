#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/firebird/error.h"
#include "platform/firebird/transaction.h"

#include <chrono>
#include <memory>

namespace fb {

namespace detail {
class Connection;
}

// One attachment to a Firebird database. Opens lazily; a connection lost to the server is
// reopened on the next use. Used from one thread at a time.
class Database
{
public:
    explicit Database(ConnectionParams params);
    ~Database();
    Database(Database &&) noexcept;
    Database &operator=(Database &&) noexcept;

    // Creates the database file and leaves it open; fails when the file exists.
    static Database create(ConnectionParams params, int pageSize = 16384);

    void open();
    void close();
    bool isOpen() const;
    // Safe from any thread: closes the link to the server, so that a call blocked on it in the
    // thread that uses this database returns with a lost connection. The next use reconnects.
    // A close() or drop() under way is left to end by itself.
    void abort() noexcept;
    // Safe from any thread: when the server last answered a call (a refusal counts), so that a
    // long run of calls that each get their answer is not taken for a silent link.
    std::chrono::steady_clock::time_point lastAnswer() const;
    // Drops the database file (tests and tools).
    void drop();

    // Several transactions may run at once on one attachment.
    Transaction begin(TransactionOptions options = {});

    const ConnectionParams &params() const;

private:
    std::shared_ptr<detail::Connection> connection_;
};

} // namespace fb
