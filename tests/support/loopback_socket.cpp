/*
 * Opens a raw IPv4 stream socket to a loopback port, applying the options before it connects.
 */
#include "loopback_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace testing_support {

UniqueFd connectLoopback(quint16 port, LoopbackOptions options)
{
    UniqueFd socket(::socket(
        AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (options.nonBlocking ? SOCK_NONBLOCK : 0), 0));
    // Has to precede connect(), because the TCP window scale is settled in the handshake.
    if (options.receiveBuffer > 0)
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer,
                     sizeof options.receiveBuffer);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EINPROGRESS means the handshake is still under way, so a non-blocking socket may be returned
    // before it is connected.
    if (::connect(socket.get(), reinterpret_cast<sockaddr *>(&server), sizeof server) != 0 &&
        !(options.nonBlocking && errno == EINPROGRESS))
        return {};
    return socket;
}

} // namespace testing_support
