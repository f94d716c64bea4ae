#pragma once

#include <QTcpServer>

// The device table stores ports as SMALLINT, so a device must listen below 32768.
inline constexpr quint16 highestStorablePort = 32767;

// Listens on 127.0.0.1:port; port 0 takes a free port between 20000 and highestStorablePort.
bool listenOnLoopback(QTcpServer &server, quint16 port);
