#pragma once

#include "service/link_transport.h"

#include <QSerialPort>

// A device link over a serial port: 9600 baud, 8 data bits, no parity, one stop bit, no flow
// control, RTS and DTR off, a bounded input buffer. Every close, whoever closes the port,
// reports closed(); a line that is gone closes the port by itself.
class SerialLinkTransport : public LinkTransport
{
    Q_OBJECT

public:
    static constexpr qint64 inputBufferSize = 10240;

    explicit SerialLinkTransport(const QString &path, QObject *parent = nullptr);

    Transport transport() const override { return Transport::Serial; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    bool isIdle() const override { return !port_.isOpen(); }
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    bool write(const QByteArray &bytes) override;
    QString errorString() const override { return port_.errorString(); }

    QSerialPort &port() { return port_; }

private:
    void portError(QSerialPort::SerialPortError error);

    QSerialPort port_;
};
