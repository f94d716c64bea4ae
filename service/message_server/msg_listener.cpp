#include "service/message_server/msg_listener.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace msgserver {
namespace {

// Connections taken per wake-up, so that a storm of connects leaves the thread to its other
// work now and then; the notifier fires again for the rest.
constexpr int acceptsPerWakeUp = 64;

// Errors of one connection that went away before it was taken, or of the network: the next
// accept may well work (see accept(2)).
bool concernsOneConnection(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

bool connectionWaiting(int listening)
{
    pollfd request{listening, POLLIN, 0};
    return ::poll(&request, 1, 0) > 0;
}

} // namespace

MsgListener::MsgListener(std::function<void(int)> accepted, std::function<void(int)> failed)
    : accepted_(std::move(accepted))
    , failed_(std::move(failed))
{}

bool MsgListener::listen(quint16 port)
{
    if (!server_.listen(QHostAddress::Any, port))
        return false;
    server_.pauseAccepting();
    notifier_ =
        std::make_unique<QSocketNotifier>(server_.socketDescriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &MsgListener::acceptPending);
    return true;
}

void MsgListener::close()
{
    notifier_.reset();
    server_.close();
}

void MsgListener::resume()
{
    if (notifier_)
        notifier_->setEnabled(true);
}

void MsgListener::acceptPending()
{
    const int listening = static_cast<int>(server_.socketDescriptor());
    for (int i = 0; i < acceptsPerWakeUp && notifier_; ++i) {
        const int socket = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket >= 0) {
            accepted_(socket);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        if (concernsOneConnection(error))
            continue;
        // The descriptor is taken before the queue is looked at: without a free one, accept
        // fails even when no client waits.
        if (!connectionWaiting(listening))
            return;
        notifier_->setEnabled(false);
        failed_(error);
        return;
    }
}

} // namespace msgserver
