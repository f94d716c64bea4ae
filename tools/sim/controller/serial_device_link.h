#pragma once

#include "tools/sim/controller/device_link.h"

#include <QSerialPort>

// The device on one end of a serial line (e.g. the simulator's end of a socat pty pair),
// 9600 baud, 8 data bits, no parity, one stop bit, no flow control.
class SerialDeviceLink : public DeviceLink
{
    Q_OBJECT

public:
    explicit SerialDeviceLink(QString path, QObject *parent = nullptr);

    bool open(QString *error) override;
    void shutDown() override;
    void write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override { return m_port.bytesToWrite(); }
    bool closeConnection() override { return false; }
    bool resetConnection() override { return false; }
    QString stateText() const override;
    QString address() const override;

private:
    void onError(QSerialPort::SerialPortError error);

    QString m_path;
    QSerialPort m_port;
};
