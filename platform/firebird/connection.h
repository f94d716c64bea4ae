#pragma once

// Internal: one attachment shared by a Database and its transactions and statements.

#include "platform/firebird/client.h"
#include "platform/firebird/connection_params.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace fb {
class Statement;
class Transaction;
} // namespace fb

namespace fb::detail {

class Connection
{
public:
    explicit Connection(ConnectionParams params);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void open();
    void create(int pageSize);
    void close();
    void drop();
    bool isOpen() const { return bool(attachment_); }
    // Any thread: closes the link to the server under a call blocked on it elsewhere. A
    // goodbye (close, drop) is left alone: it ends when the server answers or the link fails.
    void abort() noexcept;

    // The attachment, reopened first when it was lost or closed.
    Firebird::IAttachment *attachment();
    // Bumped whenever the attachment is replaced: handles of an older one are dead.
    quint64 generation() const { return generation_; }
    const ConnectionParams &params() const { return params_; }

    // The statement of that text, prepared on first use and kept until the attachment is
    // closed or its Database object goes. `self` is the shared pointer to this connection.
    Statement &cachedStatement(const std::shared_ptr<Connection> &self, const QString &sql,
                               const Transaction &transaction);
    // Drops the kept statements; they hold this connection, so its owner drops them at its end.
    void clearStatements();

    // Runs f; a lost connection is dropped so that the next use reopens it.
    template<class F>
    auto run(const QString &context, F &&f) -> decltype(f())
    {
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                guarded(context, std::forward<F>(f));
                noteAnswer();
            } else {
                auto result = guarded(context, std::forward<F>(f));
                noteAnswer();
                return result;
            }
        } catch (const Error &e) {
            if (e.connectionLost())
                forget();
            else
                noteAnswer(); // refused is an answer too
            throw;
        }
    }

    // Any thread: when the server last answered a call, on the steady clock.
    std::chrono::steady_clock::time_point lastAnswer() const
    {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(lastAnswer_.load()));
    }

private:
    void noteAnswer() { lastAnswer_ = std::chrono::steady_clock::now().time_since_epoch().count(); }
    std::string buildDpb(int pageSize) const;
    void forget();
    // The attachment changes under this lock, so that abort() never sees one half released.
    void replace(Ref<Firebird::IAttachment> attachment);
    Ref<Firebird::IAttachment> takeAttachment();
    // A detach or drop runs between the two; abort() keeps away from it.
    Firebird::IAttachment *beginGoodbye();
    Ref<Firebird::IAttachment> endGoodbye();

    ConnectionParams params_;
    std::mutex attachmentMutex_;
    Ref<Firebird::IAttachment> attachment_;
    bool goodbye_ = false;
    quint64 generation_ = 0;
    std::atomic<std::chrono::steady_clock::rep> lastAnswer_{0};
    std::map<QString, std::unique_ptr<Statement>> statements_;
};

} // namespace fb::detail
