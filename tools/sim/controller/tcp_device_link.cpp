/*
 * Serves the simulated device's byte stream to one TCP client at a time. The listening server
 * hands each new socket to takeConnection, which makes it the current peer and forwards its bytes
 * as received signals; writes go to that peer and are dropped when none is connected. Closing,
 * resetting and takeover all detach the peer first, so that only a close from the other side is
 * reported as one.
 */
#include "tools/sim/controller/tcp_device_link.h"

#include "tools/sim/controller/loopback_listen.h"

#include <sys/socket.h>

TcpDeviceLink::TcpDeviceLink(quint16 port, QObject *parent)
    : DeviceLink(parent)
    , m_port(port)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpDeviceLink::takeConnection);
}

bool TcpDeviceLink::open(QString *error)
{
    if (m_server.isListening())
        return true;
    if (m_port > highestStorablePort) {
        *error = QStringLiteral("port %1 is above %2").arg(m_port).arg(highestStorablePort);
        return false;
    }
    if (!listenOnLoopback(m_server, m_port)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                     .arg(m_port)
                     .arg(m_server.errorString());
        return false;
    }
    // Port 0 is replaced by the port really bound, so address() can report it and an open after
    // shutDown asks for the same one again.
    m_port = m_server.serverPort();
    return true;
}

void TcpDeviceLink::shutDown()
{
    m_server.close();
    closeConnection();
}

void TcpDeviceLink::write(const QByteArray &bytes)
{
    if (m_peer && m_peer->state() == QAbstractSocket::ConnectedState)
        m_peer->write(bytes);
}

qint64 TcpDeviceLink::bytesToWrite() const
{
    return m_peer ? m_peer->bytesToWrite() : 0;
}

bool TcpDeviceLink::closeConnection()
{
    if (m_peer) {
        // dropPeer clears m_peer, so the pointer is saved for the close that follows.
        QTcpSocket *socket = m_peer;
        dropPeer();
        socket->disconnectFromHost(); // deleted once the pending bytes are out
    }
    return true;
}

bool TcpDeviceLink::resetConnection()
{
    if (m_peer) {
        // Lingering with a time of zero makes the close send RST instead of FIN.
        const linger abortive{1, 0};
        ::setsockopt(int(m_peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                     sizeof abortive);
        QTcpSocket *socket = m_peer;
        dropPeer();
        // abort discards unsent bytes and closes at once, so the linger option has to be set
        // before it, while the descriptor is still valid.
        socket->abort();
        socket->deleteLater();
    }
    return true;
}

QString TcpDeviceLink::stateText() const
{
    if (m_peer && m_peer->state() == QAbstractSocket::ConnectedState)
        return QStringLiteral("connected");
    return m_server.isListening() ? QStringLiteral("waiting") : QStringLiteral("off");
}

QString TcpDeviceLink::address() const
{
    return QStringLiteral("tcp=%1").arg(m_port);
}

void TcpDeviceLink::takeConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_peer) {
            emit event(QStringLiteral("a newer connection takes over"));
            closeConnection();
        }
        m_peer = socket;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { emit received(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket == m_peer) {
                emit event(QStringLiteral("connection closed by the peer"));
                dropPeer();
            }
        });
        emit event(QStringLiteral("connection from %1:%2")
                       .arg(socket->peerAddress().toString())
                       .arg(socket->peerPort()));
    }
}

void TcpDeviceLink::dropPeer()
{
    // Removes only the connections to this object. The socket's own link from disconnected to
    // deleteLater stays and still frees it later. m_peer must not be null here.
    m_peer->disconnect(this);
    m_peer.clear();
}
