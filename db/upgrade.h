#pragma once

#include "platform/firebird/transaction.h"

#include <QString>

namespace db {

// The statements of an upgrade step (1 to currentSchemaVersion), separated by "!!". They look
// at the system tables first, so a step can run again after a partial failure.
QString upgradeStepScript(int step);

// Brings a version-8 database that the steps made to the full schema (no version row).
QString repairScript();

// Whether a database at the current version lacks what the repair script adds.
bool schemaNeedsRepair(fb::Transaction &transaction);

} // namespace db
