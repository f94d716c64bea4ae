#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

namespace testing_support {

// An HTTP server on 127.0.0.1 that answers every request with a status 200 that never ends:
// either a chunked body streamed as fast as the client takes it, or a body of a large
// announced length written one byte per interval. It counts the requests it got and the
// connections the client closed.
class StreamingHttpPeer : public QObject
{
    Q_OBJECT

public:
    // `byteInterval` zero: endless chunks; otherwise one byte each interval.
    explicit StreamingHttpPeer(std::chrono::milliseconds byteInterval);
    ~StreamingHttpPeer() override;

    quint16 port() const { return server_.serverPort(); }
    int requests() const { return requests_; }
    int closedByClient() const { return closed_; }
    qint64 bytesWritten() const { return written_; }

private:
    struct Connection;
    void accept();
    void feed(Connection &connection);

    std::chrono::milliseconds interval_;
    QTcpServer server_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int requests_ = 0;
    int closed_ = 0;
    qint64 written_ = 0;
};

} // namespace testing_support
