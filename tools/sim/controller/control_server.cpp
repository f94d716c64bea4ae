/*
 * Carries the control protocol over TCP: each complete line from a client runs through one shared
 * interpreter, and the reply goes back to the same socket. Clients act on the same simulator, so
 * one sees what another changed.
 */
#include "tools/sim/controller/control_server.h"

#include "tools/sim/controller/loopback_listen.h"

#include <QTcpSocket>

namespace {

// A client that sends this much without a line end is not speaking the protocol.
constexpr qint64 longestLine = 1 << 20;

} // namespace

ControlServer::ControlServer(ControllerSimulator &simulator, QObject *parent)
    : QObject(parent)
    , m_interpreter(simulator)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ControlServer::takeClients);
}

bool ControlServer::listen(quint16 port, QString *error)
{
    if (listenOnLoopback(m_server, port))
        return true;
    *error = QStringLiteral("control channel: cannot listen on 127.0.0.1:%1: %2")
                 .arg(port)
                 .arg(m_server.errorString());
    return false;
}

void ControlServer::takeClients()
{
    // One signal can stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
    }
}

void ControlServer::serve(QTcpSocket *client)
{
    // An unfinished line stays in the socket's buffer until more bytes arrive.
    while (client->canReadLine()) {
        const QByteArray line = client->readLine();
        client->write(m_interpreter.execute(
            QString::fromUtf8(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))));
    }
    // After the loop, what is left has no line end yet.
    if (client->bytesAvailable() > longestLine)
        client->abort();
}
