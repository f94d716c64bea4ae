#pragma once

#include "tools/sim/controller/device_link.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// The device as a TCP server on loopback. It serves one connection at a time: a new one takes
// over and the older is closed.
class TcpDeviceLink : public DeviceLink
{
    Q_OBJECT

public:
    // Port 0: a free port below 32768 is taken at the first open and kept afterwards.
    explicit TcpDeviceLink(quint16 port, QObject *parent = nullptr);

    bool open(QString *error) override;
    void shutDown() override;
    void write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override;
    bool closeConnection() override;
    bool resetConnection() override;
    QString stateText() const override;
    QString address() const override;

private:
    void takeConnection();
    void dropPeer();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer; // owned by m_server, deleted when disconnected
    quint16 m_port;
};
