#pragma once

// Internal: the client library's handles behind Transaction, Statement and Cursor.

#include "platform/firebird/connection.h"
#include "platform/firebird/message_buffer.h"

#include <QStringList>

namespace fb::detail {

struct TransactionHandle
{
    Ref<Firebird::ITransaction> transaction;
    quint64 generation = 0;
};

struct StatementHandle
{
    Ref<Firebird::IStatement> statement;
    Ref<Firebird::IMessageMetadata> input;
    Ref<Firebird::IMessageMetadata> output;
    unsigned type = 0;
    unsigned columns = 0;
    quint64 generation = 0;
};

struct CursorHandle
{
    std::shared_ptr<Connection> connection;
    Ref<Firebird::IStatement> statement; // keeps the statement alive while rows are read
    Ref<Firebird::IResultSet> resultSet;
    MessageBuffer row;
    BlobContext blobs{};
    QString context;
};

template<class T>
Ref<T> addRef(T *p)
{
    p->addRef();
    return Ref<T>(p);
}

} // namespace fb::detail
