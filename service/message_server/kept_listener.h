#pragma once

#include "service/message_server/accept_failure_log.h"
#include "service/message_server/msg_listener.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace msgserver {

// The message server's listening socket, kept working while it is switched on: listening that
// fails is tried again every listenRetryMs, and accepting that paused after a failed accept
// resumes after acceptRetryMs. What happens is told through its signals, in its own thread.
class KeptListener : public QObject
{
    Q_OBJECT

public:
    // `accepted` takes each new socket; `port` names the port at each attempt to listen.
    KeptListener(int acceptRetryMs, int listenRetryMs, std::function<void(int socket)> accepted,
                 std::function<int()> port);

    // False when listening failed; it is tried again until it works or close() is called.
    bool listen();
    // Stops listening and every retry.
    void close();
    bool isListening() const { return listener_.isListening(); }
    quint16 serverPort() const { return listener_.serverPort(); }

signals:
    // Accepting failed or works again, or listening works after it had failed.
    void warning(const QString &line);
    // The first failure to listen, and the quiet ones of the retries after it.
    void listenFailed(const QString &line);
    void listenStillFails(const QString &line);

private:
    void acceptFailed(int error);
    void acceptConnection(int socket);
    template<typename... Args>
    void post(void (KeptListener::*signal)(Args...), const QString &line);

    std::function<void(int)> accepted_;
    std::function<int()> port_;
    int listenRetryMs_;
    MsgListener listener_;
    QTimer acceptRetry_;
    QTimer listenRetry_;
    bool listenFailed_ = false;
    QElapsedTimer clock_;
    AcceptFailureLog acceptFailures_;
};

} // namespace msgserver
