/*
 * Passes the signals of a device socket on as the link's own, so that users of the link need not
 * know it is TCP.
 */
#include "service/tcp_link_transport.h"

TcpLinkTransport::TcpLinkTransport(EpollSocketSet &sockets, const QString &host, quint16 port,
                                   QObject *parent)
    : LinkTransport(parent)
    , socket_(sockets)
    , host_(host)
    , port_(port)
{
    connect(&socket_, &DeviceTcpSocket::connected, this, &LinkTransport::opened);
    connect(&socket_, &DeviceTcpSocket::disconnected, this, &LinkTransport::closed);
    connect(&socket_, &DeviceTcpSocket::readyRead, this, &LinkTransport::bytesArrived);
    connect(&socket_, &DeviceTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { emit failed(int(error)); });
}

bool TcpLinkTransport::open()
{
    // A connection under way is not started again. False can still mean that it is being made;
    // opened() then tells of it.
    if (socket_.state() == QAbstractSocket::UnconnectedState)
        socket_.connectToHost(host_, port_);
    return isOpen();
}

bool TcpLinkTransport::write(const QByteArray &bytes)
{
    // A write taken in part counts as failed.
    return isOpen() && socket_.write(bytes) == bytes.size();
}
