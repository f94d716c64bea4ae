#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>

namespace msgserver {

// The listening socket of the message server. It accepts itself, so that a failed accept is
// seen with its reason: accepting pauses then (the clients wait in the listen queue) until
// resume(), where a listener that kept trying would spin while no descriptor is free.
class MsgListener : public QObject
{
public:
    // `accepted` takes each new socket; `failed` gets the errno of an accept that failed for
    // want of resources or for another lasting reason, after which accepting is paused.
    MsgListener(std::function<void(int socket)> accepted, std::function<void(int error)> failed);

    // On every address, IPv6 and IPv4; port 0 lets the system choose.
    bool listen(quint16 port);
    void close();
    bool isListening() const { return server_.isListening(); }
    quint16 serverPort() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }
    void resume();

private:
    void acceptPending();

    std::function<void(int)> accepted_;
    std::function<void(int)> failed_;
    // Binds and listens; its own accepting stays paused.
    QTcpServer server_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace msgserver
