#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/settings/settings.h"

namespace db {

// Connection to the given database file with the login of veridane.ini.
fb::ConnectionParams connectionParams(const DatabaseSettings &settings, const QString &file);

} // namespace db
