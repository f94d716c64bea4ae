#pragma once

#include "platform/firebird/database.h"

namespace db {

constexpr int currentSchemaVersion = 8;

// The SQL definition of the current schema.
QString schemaScript();

// Creates every object of the schema in an empty database and records versions 1 to 8 as
// reached by this program.
void createSchema(fb::Database &database);

// Creates the database file and its schema; the database is left open.
fb::Database createDatabase(const fb::ConnectionParams &params);

// MAX("VERSION") of DATABASE_VERSION; 0 for an empty table.
int schemaVersion(fb::Transaction &transaction);

} // namespace db
