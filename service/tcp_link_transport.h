#pragma once

#include "service/device_tcp_socket.h"
#include "service/link_transport.h"

// A device link over a TCP connection to a host and port. A peer that closes gives closed();
// a reset gives failed(RemoteHostClosedError) and then closed().
class TcpLinkTransport : public LinkTransport
{
    Q_OBJECT

public:
    TcpLinkTransport(EpollSocketSet &sockets, const QString &host, quint16 port,
                     QObject *parent = nullptr);

    Transport transport() const override { return Transport::Tcp; }
    bool open() override;
    void close() override { socket_.abort(); }
    bool isOpen() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool isIdle() const override { return socket_.state() == QAbstractSocket::UnconnectedState; }
    qint64 bytesAvailable() const override { return socket_.bytesAvailable(); }
    QByteArray readAll() override { return socket_.readAll(); }
    void readAllInto(QByteArray &bytes) override { socket_.readAllInto(bytes); }
    bool write(const QByteArray &bytes) override;
    QString errorString() const override { return socket_.errorString(); }

    DeviceTcpSocket &socket() { return socket_; }

private:
    DeviceTcpSocket socket_;
    QString host_;
    quint16 port_ = 0;
};
