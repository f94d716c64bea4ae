#pragma once

#include "service/link_transport.h"

#include <QByteArray>
#include <QMetaObject>

// A device link in memory: the test plays the device by handing it bytes, and reads what the
// service wrote. It stands for a serial port or a TCP connection and behaves as they do: a
// serial port opens at once, a connection reports opened() later from the event loop.
class MemoryLinkTransport : public LinkTransport
{
public:
    explicit MemoryLinkTransport(Transport transport, QObject *parent = nullptr)
        : LinkTransport(parent)
        , transport_(transport)
    {}

    Transport transport() const override { return transport_; }

    bool open() override
    {
        if (refuseOpen)
            return false;
        if (transport_ == Transport::Serial) {
            open_ = true;
            return true;
        }
        if (!open_ && !opening_) {
            opening_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!std::exchange(opening_, false))
                        return;
                    open_ = true;
                    emit opened();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

    void close() override
    {
        opening_ = false;
        if (std::exchange(open_, false))
            emit closed();
    }

    bool isOpen() const override { return open_; }
    bool isIdle() const override { return !open_ && !opening_; }
    qint64 bytesAvailable() const override { return incoming_.size(); }
    QByteArray readAll() override { return std::exchange(incoming_, QByteArray()); }

    bool write(const QByteArray &bytes) override
    {
        if (!open_)
            return false;
        written += bytes;
        return true;
    }

    QString errorString() const override { return QStringLiteral("memory link"); }

    // The device sends: the bytes wait until the link is read, as in a port's buffer.
    void deviceSends(const QByteArray &bytes)
    {
        incoming_ += bytes;
        emit bytesArrived();
    }

    // The device's end goes away.
    void drop() { close(); }

    QByteArray written;
    bool refuseOpen = false;

private:
    Transport transport_;
    bool open_ = false;
    bool opening_ = false;
    QByteArray incoming_;
};
