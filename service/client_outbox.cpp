#include "service/client_outbox.h"

#include <utility>

ClientOutbox::ClientOutbox(Deliver deliver, QObject *parent)
    : QObject(parent)
    , deliver_(std::move(deliver))
{}

void ClientOutbox::post(const QString &message)
{
    pending_.append(message);
    if (std::exchange(flushQueued_, true))
        return;
    QMetaObject::invokeMethod(this, &ClientOutbox::flush, Qt::QueuedConnection);
}

void ClientOutbox::flush()
{
    flushQueued_ = false;
    if (pending_.isEmpty())
        return;
    // What is posted while the messages are handed on goes into the spare list.
    QStringList messages = std::exchange(pending_, std::move(spare_));
    deliver_(messages);
    messages.clear();
    spare_ = std::move(messages);
}
