#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

// The service's messages to the clients, gathered while a handler runs and handed on in one go
// once control is back in the event loop. A line pass that reports hundreds of values then
// reaches each client in one write instead of one per message. The order stays as sent.
class ClientOutbox : public QObject
{
    Q_OBJECT

public:
    using Deliver = std::function<void(const QStringList &messages)>;

    explicit ClientOutbox(Deliver deliver, QObject *parent = nullptr);

    void post(const QString &message);
    // Hands on what is gathered now; for the stop, which does not return to the event loop.
    void flush();

private:
    Deliver deliver_;
    QStringList pending_;
    // The list handed on last time, emptied but with its room kept: growing a fresh list to
    // hundreds of messages every line pass costs large allocations.
    QStringList spare_;
    bool flushQueued_ = false;
};
