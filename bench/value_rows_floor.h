#pragma once

// The service's own write path for stored-value rows, alone: the floor a history import is
// measured against.

#include "platform/firebird/database.h"
#include "service/value_rows.h"

#include <vector>

// `count` rows of one device a minute apart, eight values each.
std::vector<ValueRow> makeValueRows(int count, int deviceKey);

// Writes the rows with writeValueRowsEach, `portion` rows a call and `perTransaction` calls a
// transaction, as the database worker does with its batches; returns the rows per second.
double writeValueRowsInPortions(fb::Database &db, const std::vector<ValueRow> &rows, int portion,
                                int perTransaction);
