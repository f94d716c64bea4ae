/*
 * Serves HTTP responses whose body keeps coming. accept() gives each socket its own Connection,
 * whose timer starts once the request header is complete and drives feed(), which writes either
 * one byte per tick or chunks until enough waits in the send buffer. All of it runs on the event
 * loop, so the thread must not block while a client reads.
 */
#include "streaming_http_peer.h"

#include <QTcpSocket>

namespace testing_support {

namespace {

// What waits unsent in the socket before more is written: the client reads at its own pace.
constexpr qint64 streamAhead = 64 * 1024;
// The size line is hexadecimal: 8192 becomes 2000, and with the line ends a chunk takes 8200
// bytes.
const QByteArray chunk = QByteArray::number(8192, 16) + "\r\n" + QByteArray(8192, 'x') + "\r\n";

} // namespace

struct StreamingHttpPeer::Connection
{
    QTcpSocket *socket = nullptr;
    QByteArray request;
    bool answering = false;
    QTimer timer;
};

StreamingHttpPeer::StreamingHttpPeer(std::chrono::milliseconds byteInterval)
    : interval_(byteInterval)
{
    connect(&server_, &QTcpServer::newConnection, this, &StreamingHttpPeer::accept);
    server_.listen(QHostAddress::LocalHost, 0);
}

StreamingHttpPeer::~StreamingHttpPeer()
{
    for (auto &c : connections_) {
        c->timer.stop();
        // The sockets are children of this object and die after connections_, so their signals
        // must no longer reach lambdas that refer to a Connection.
        c->socket->disconnect(this);
    }
}

void StreamingHttpPeer::accept()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        // The Connection lives on the heap, so the reference the lambdas capture stays valid when
        // the vector grows.
        Connection &c = *connection;
        c.socket = socket;
        socket->setParent(this);
        c.timer.setInterval(interval_.count() > 0 ? interval_ : std::chrono::milliseconds(1));
        connect(&c.timer, &QTimer::timeout, this, [this, &c] { feed(c); });
        connect(socket, &QTcpSocket::readyRead, this, [this, &c] {
            c.request += c.socket->readAll();
            if (c.answering || !c.request.contains("\r\n\r\n"))
                return;
            c.answering = true;
            ++requests_;
            c.socket->write(interval_.count() > 0
                                ? QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n"
                                             "Content-Type: text/plain\r\n\r\n")
                                : QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                                             "Content-Type: text/plain\r\n\r\n"));
            c.timer.start();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, &c] {
            ++closed_;
            c.timer.stop();
        });
        connections_.push_back(std::move(connection));
    }
}

void StreamingHttpPeer::feed(Connection &c)
{
    if (c.socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (interval_.count() > 0) {
        written_ += c.socket->write("x");
        return;
    }
    // From an empty buffer eight chunks go in, 65600 bytes, before the limit of 65536 stops the
    // loop.
    while (c.socket->bytesToWrite() < streamAhead)
        written_ += c.socket->write(chunk);
}

} // namespace testing_support
