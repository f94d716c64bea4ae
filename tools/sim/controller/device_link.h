#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The device's end of its link to the program: a TCP port the program connects to, or one end
// of a serial line. Bytes written while no peer is there are lost, as on a real line.
class DeviceLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts listening or opens the line; false with a message on failure.
    virtual bool open(QString *error) = 0;
    // Switched off: the line is closed, or the connection closed and no new one accepted.
    virtual void shutDown() = 0;
    virtual void write(const QByteArray &bytes) = 0;
    // Bytes written and not yet taken by the line or the peer.
    virtual qint64 bytesToWrite() const { return 0; }
    // Ends the current connection in an orderly way, or with a reset; false when the link has
    // no connection of its own (a serial line).
    virtual bool closeConnection() = 0;
    virtual bool resetConnection() = 0;
    // "connected", "waiting" or "off" (TCP); "open" or "off" (serial).
    virtual QString stateText() const = 0;
    // "tcp=<port>" or "serial=<path>".
    virtual QString address() const = 0;

signals:
    void received(const QByteArray &bytes);
    // A peer came or went, for the simulator's own log.
    void event(const QString &text);
};
