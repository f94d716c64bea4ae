#pragma once

#include "desktop/settings_editor/core/snapshot_tables.h"
#include "shared/settings_layout.h"

#include <functional>

// Working image and socket table into the editor's tables. Never stops half-way: a value that
// cannot be shown (a socket above 16, a date outside the calendar) leaves its cell empty.
namespace settings_editor {

struct DecodeContext
{
    bool isV27I = true; // false when the image was converted from V26
    int fwTyp = 2;
    int fwVersion = 27;
    bool dadSpez = false;
    QStringList socketNames; // 0 "Nicht ausgewählt", 1..16 the device's socket names
    // The user's label of (group, k); groups 1..8 are the sensors.
    std::function<QString(int group, int k)> label;
};

SnapshotTables DecodeSnapshot(const SettingsVeridaneV26_V27I::rRegelDataV27I &image,
                              const SettingsVeridaneV26_V27I::tDosen &sockets,
                              const DecodeContext &context);

// The socket names of a device with no names of its own: "Nicht ausgewählt", then 1..16.
QStringList DefaultSocketNames();

} // namespace settings_editor
