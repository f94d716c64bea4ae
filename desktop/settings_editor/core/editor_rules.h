#pragma once

#include "desktop/settings_editor/core/snapshot_row.h"
#include "shared/desktop_records.h"
#include "shared/settings_layout.h"
#include "shared/veridanes_list.h"

#include <optional>

// The editor's rules that need no widget: which buttons are enabled, the texts of the transfer
// requests, the progress and when an upload is refused.
namespace settings_editor {

// What the main window's device list says about the chosen device now.
struct DeviceLinkState
{
    bool listed = false;
    bool online = false;
    QString firmware; // the firmware text the device reports, empty when unknown
};

DeviceLinkState DeviceStateOf(const TVeridanesList<desktop::RVeridane> &devices, int veridaneId);

struct ButtonStates
{
    bool layoutShown = false;
    bool print = false;
    bool edit = false;
    bool email = false;
    bool exportFile = false;
    bool importFile = false;
    bool download = false;
    bool upload = false;

    friend bool operator==(const ButtonStates &, const ButtonStates &) = default;
};

// `focused` is the focused snapshot, nothing when the device has none; `veridaneId` < 0 when
// no device is chosen.
ButtonStates UpdateButtons(const std::optional<SnapshotRow> &focused, int veridaneId,
                           const DeviceLinkState &device);

// The layout of a stored snapshot, nothing for an unknown firmware.
std::optional<SettingsVeridaneV26_V27I::SettingsLayout> LayoutOf(const SnapshotRow &row);

// Why an upload of the row must not start, or nothing. Rows the editor did not write itself
// (imported, or downloaded with the wrong sizes) go to a device only with the exact sizes of
// their layout.
std::optional<QString> UploadRefusal(const SnapshotRow &row);

QString DownloadConfigMessage(int veridaneId);
QString UploadConfigMessage(int veridaneId, const QDateTime &gespeichertAm);

// Transfer progress in percent of the snapshot's texts, 0..100.
int ProgressPercent(int count, int fwTyp, int fwVersion);

} // namespace settings_editor
