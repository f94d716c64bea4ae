#pragma once

#include "platform/posix/unique_fd.h"

#include <QtGlobal>

namespace testing_support {

struct LoopbackOptions
{
    bool nonBlocking = false; // connect returns at once; the socket never waits
    int receiveBuffer = 0;    // SO_RCVBUF before connecting; 0 keeps the system's
};

// A plain POSIX TCP client socket connected to 127.0.0.1:port, for peers that must act below
// what QTcpSocket does (write without reading, stall). Invalid when the connect failed.
UniqueFd connectLoopback(quint16 port, LoopbackOptions options = {});

} // namespace testing_support
