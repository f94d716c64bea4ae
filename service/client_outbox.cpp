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
    deliver_(std::exchange(pending_, {}));
}
