#pragma once

#include "desktop/settings_editor/core/settings_table.h"

// Columns of a sensor table and their set-up by sensor kind: visibility, captions with the
// kind's unit, number formats and the ranges the editor accepts.
namespace settings_editor {

struct SensorColumnContext
{
    bool secondAlarmLimits = false; // firmware type 2 version 28 or later
    bool dadSpez = false;           // the firmware text contains "DAD"
    bool isV27I = true;             // only V27I images hold a switching hysteresis
    int anzTemp = 0;
    int anzRedox = 0;
    int anzLeitwert = 0;
    int anzSauerstoff = 0;
};

// The eighteen columns with their default captions, all visible; socket columns list
// `socketNames`.
std::vector<ColumnSpec> SensorColumns(const QStringList &socketNames);

// Set-up for the kind; kind 0 and kinds above 8 leave the columns as they are.
void SetupSensorColumns(std::vector<ColumnSpec> &columns, int kind,
                        const SensorColumnContext &context);

} // namespace settings_editor
