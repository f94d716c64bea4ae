#pragma once

#include "service/core/history_lines.h"

#include <QString>
#include <optional>
#include <vector>

// Where a client's file goes: its name part in the export folder; nothing for a name that
// leaves no usable part.
std::optional<QString> exportFilePath(const QString &folder, const QString &clientName);

// Writes the history as a spreadsheet: sheet "data", the header "Datum / Zeit", "Sensor 1" to
// "Sensor 8", then one row per record with its date-time and its values (an empty cell for no
// value). The file appears complete or not at all, readable by everyone (0644). Returns the
// error, empty on success.
QString writeHistoryFile(const QString &path, const std::vector<HistoryRecord> &records);
