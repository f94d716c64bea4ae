#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The transport of one device: a serial port or a TCP connection behind the same few calls, so
// that the link handling above it reads, writes and frames both alike. Signals come from the
// event loop, except that close() of a link that was up reports closed() before it returns.
class LinkTransport : public QObject
{
    Q_OBJECT

public:
    enum class Transport
    {
        Serial,
        Tcp
    };

    using QObject::QObject;
    ~LinkTransport() override;

    virtual Transport transport() const = 0;
    bool isTcp() const { return transport() == Transport::Tcp; }

    // A serial port opens now: true when it did, with no signal. A connection is only begun:
    // opened() or failed() follows.
    virtual bool open() = 0;
    // Ends the link or the connect under way.
    virtual void close() = 0;
    // Bytes can be written.
    virtual bool isOpen() const = 0;
    // Neither open nor opening.
    virtual bool isIdle() const = 0;

    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    // Appends what readAll() would return to `bytes`; a transport with a buffer of its own
    // copies from it and keeps it for the next read.
    virtual void readAllInto(QByteArray &bytes) { bytes.append(readAll()); }
    // False when the link is down or did not take every byte.
    virtual bool write(const QByteArray &bytes) = 0;
    virtual QString errorString() const = 0;

signals:
    void opened();
    void closed();
    void bytesArrived();
    // The transport's own error code.
    void failed(int error);
    // Worth a line in the debug log.
    void debugLine(const QString &text);
};
