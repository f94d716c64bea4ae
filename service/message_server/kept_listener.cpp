#include "service/message_server/kept_listener.h"

#include <cstring>
#include <utility>

namespace msgserver {

// Emits the signal through the event loop, so that it comes after what the caller does next.
template<typename... Args>
void KeptListener::post(void (KeptListener::*signal)(Args...), const QString &line)
{
    QMetaObject::invokeMethod(
        this, [this, signal, line] { (this->*signal)(line); }, Qt::QueuedConnection);
}

KeptListener::KeptListener(int acceptRetryMs, int listenRetryMs,
                           std::function<void(int socket)> accepted, std::function<int()> port)
    : accepted_(std::move(accepted))
    , port_(std::move(port))
    , listenRetryMs_(listenRetryMs)
    , listener_([this](int socket) { acceptConnection(socket); },
                [this](int error) { acceptFailed(error); })
{
    clock_.start();
    acceptRetry_.setSingleShot(true);
    acceptRetry_.setInterval(acceptRetryMs);
    connect(&acceptRetry_, &QTimer::timeout, this, [this] { listener_.resume(); });
    listenRetry_.setSingleShot(true);
    listenRetry_.setInterval(listenRetryMs);
    connect(&listenRetry_, &QTimer::timeout, this, [this] { listen(); });
}

bool KeptListener::listen()
{
    const int port = port_();
    if (listener_.listen(static_cast<quint16>(port))) {
        if (std::exchange(listenFailed_, false))
            post(&KeptListener::warning,
                 QStringLiteral("Listening on port %1 now").arg(listener_.serverPort()));
        return true;
    }
    const QString text = QStringLiteral("Listen on port %1: %2; tried again every %3 s")
                             .arg(QString::number(port), listener_.errorString(),
                                  QString::number(listenRetryMs_ / 1000));
    // Said once; the retries stay quiet until one works.
    if (std::exchange(listenFailed_, true))
        post(&KeptListener::listenStillFails, text);
    else
        post(&KeptListener::listenFailed, text);
    listenRetry_.start();
    return false;
}

void KeptListener::close()
{
    acceptRetry_.stop();
    listenRetry_.stop();
    listenFailed_ = false;
    listener_.close();
}

// The listener has paused after a failed accept, most often for want of a descriptor: the
// waiting clients stay in the listen queue and are taken once accepting works again. Retrying
// after a pause keeps a lasting shortage from spinning.
void KeptListener::acceptFailed(int error)
{
    if (const auto line =
            acceptFailures_.failed(QString::fromLocal8Bit(std::strerror(error)), clock_.elapsed()))
        emit warning(*line);
    acceptRetry_.start();
}

void KeptListener::acceptConnection(int socket)
{
    if (const auto line = acceptFailures_.accepted())
        post(&KeptListener::warning, *line);
    accepted_(socket);
}

} // namespace msgserver
