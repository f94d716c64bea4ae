#pragma once

#include "desktop/settings_editor/core/snapshot_row.h"

#include <optional>

// What saving an edited snapshot writes: a downloaded or imported row stays and a new edited
// row is added; an edited row is changed in place under a new time.
namespace settings_editor {

struct SaveStep
{
    enum class Kind
    {
        Insert,
        Update,
        Refused, // nothing is stored; `message` tells the user why
    };
    Kind kind = Kind::Refused;
    SnapshotRow row;
    SnapshotKey oldKey; // for Update
    QString message;
};

// The firmware version a device's firmware text names: the part after the first blank and
// the character following it, where the last of "26", "27", "28" found wins; 0 for none.
int FirmwareVersionOfText(const QString &firmware);

// `focused` is the stored row that was edited, `controlData` and `socketData` the encoded
// texts, `deviceFirmware` the firmware text the device reports now.
SaveStep PlanSave(const SnapshotRow &focused, const QByteArray &controlData,
                  const QByteArray &socketData, const QString &deviceFirmware,
                  const QDateTime &now);

// "Datensatz geändert: Quelldatensatz <time>".
QString ChangedRemark(const QDateTime &source);

} // namespace settings_editor
