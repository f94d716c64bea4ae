/*
 * Listens on loopback at the given port, or tries up to 200 random ones for port 0.
 */
#include "tools/sim/controller/loopback_listen.h"

#include <QRandomGenerator>

bool listenOnLoopback(QTcpServer &server, quint16 port)
{
    if (port != 0)
        return server.listen(QHostAddress::LocalHost, port);
    for (int attempt = 0; attempt < 200; ++attempt) {
        // bounded excludes its upper end, hence the + 1.
        const auto candidate =
            quint16(QRandomGenerator::global()->bounded(20000, int(highestStorablePort) + 1));
        if (server.listen(QHostAddress::LocalHost, candidate))
            return true;
    }
    return false;
}
