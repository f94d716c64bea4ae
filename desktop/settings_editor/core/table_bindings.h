#pragma once

#include "desktop/settings_editor/core/settings_table.h"
#include "shared/packed_record.h"

#include <vector>

// Which column of an element table shows which field of the element: the one description
// that both the decoder and the encoder read, so they stay each other's inverse.
namespace settings_editor {

struct FieldBinding
{
    ColumnSpec column;
    int offset = -1; // in the element; -1 for columns that are not in the element
};

struct ElementTable
{
    SettingsVeridaneV26_V27I::RecordArray records;
    int labelGroup = 0;
    std::vector<FieldBinding> fields; // after Vorgang and Bezeichnung
};

// The element tables besides the sensors and the light function points. Socket columns
// list `socketNames`.
ElementTable CurrentSimulationTable(const QStringList &socketNames);
ElementTable DayNightTable(const QStringList &socketNames);
ElementTable MoonTable(const QStringList &socketNames);
ElementTable FeedingPauseTable(const QStringList &socketNames);
ElementTable LightFunctionTable(const QStringList &socketNames);
ElementTable TimerTable(const QStringList &socketNames);
ElementTable IntervalTable(const QStringList &socketNames);

// Columns of the light function points, in the order of their grid.
std::vector<ColumnSpec> LightPointColumns();

// Vorgang, Bezeichnung and the bound columns.
std::vector<ColumnSpec> ElementColumns(const ElementTable &table);

} // namespace settings_editor
