#pragma once

#include "platform/firebird/database.h"

namespace db {

// The demo's two simulated controllers, "Demo TCP" (127.0.0.1 at the given port) and
// "Demo COM3" (COM 3), each with its inputs active and limits set. A device already there (by
// name) is left as it is, except that the TCP one is pointed at the port again.
// Returns a line that tells what was done.
QString addDemoDevices(fb::Database &database, int tcpPort);

} // namespace db
