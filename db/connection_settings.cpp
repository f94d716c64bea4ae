/*
 * Combines the login and server address from the settings with a database path chosen by the
 * caller.
 */
#include "db/connection_settings.h"

namespace db {

fb::ConnectionParams connectionParams(const DatabaseSettings &settings, const QString &file)
{
    fb::ConnectionParams p;
    p.server = settings.server;
    p.port = settings.port;
    p.user = settings.user;
    p.password = settings.password;
    p.database = file;
    return p;
}

} // namespace db
