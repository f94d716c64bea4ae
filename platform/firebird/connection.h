#pragma once

// Internal: one attachment shared by a Database and its transactions and statements.

#include "platform/firebird/client.h"
#include "platform/firebird/connection_params.h"

#include <mutex>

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

    // Runs f; a lost connection is dropped so that the next use reopens it.
    template<class F>
    auto run(const QString &context, F &&f) -> decltype(f())
    {
        try {
            return guarded(context, std::forward<F>(f));
        } catch (const Error &e) {
            if (e.connectionLost())
                forget();
            throw;
        }
    }

private:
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
};

} // namespace fb::detail
