#pragma once

#include "desktop/settings_editor/core/snapshot_tables.h"
#include "shared/settings_layout.h"

// The editor's tables back into the working image and socket table. Starts from the loaded
// copies and writes only the cells the user changed, so every other byte travels unchanged
// (an unedited Single holding NaN survives a save).
namespace settings_editor {

struct EncodeContext
{
    bool isV27I = true;             // V26 images have no switching hysteresis
    bool secondAlarmLimits = false; // firmware type 2 version 28 or later
};

struct EncodeResult
{
    SettingsVeridaneV26_V27I::rRegelDataV27I image;
    SettingsVeridaneV26_V27I::tDosen sockets;
    QString error; // a value that does not fit its field; nothing may be stored then

    bool ok() const { return error.isEmpty(); }
};

EncodeResult EncodeSnapshot(const SnapshotTables &tables,
                            const SettingsVeridaneV26_V27I::rRegelDataV27I &loadedImage,
                            const SettingsVeridaneV26_V27I::tDosen &loadedSockets,
                            const EncodeContext &context);

} // namespace settings_editor
