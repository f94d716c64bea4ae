#pragma once

#include "desktop/core/session/edit_session.h"
#include "desktop/settings_editor/core/snapshot_row.h"
#include "platform/firebird/transaction.h"

#include <QHash>
#include <QPair>
#include <QStringList>
#include <optional>
#include <vector>

// The editor's database work, all inside the dialog's one transaction: devices, socket names,
// snapshots and the user's labels. Every outside value travels as a parameter.
namespace settings_editor {

class SnapshotStore
{
public:
    explicit SnapshotStore(fb::Transaction &transaction);

    // Names of the active devices, by name.
    QStringList activeDeviceNames();
    // The device's key when exactly one device has the name.
    std::optional<int> deviceId(const QString &name);
    // "Nicht ausgewählt" and, when the device has socket names, entries 1..16; short lists
    // repeat their last name.
    QStringList socketNames(int veridaneId);

    // The device's snapshots, newest first.
    std::vector<SnapshotRow> snapshots(int veridaneId);
    std::optional<SnapshotRow> snapshot(const SnapshotKey &key);
    void insert(const SnapshotRow &row);
    // Writes all columns of the row found by `oldKey` (the key itself may change).
    void update(const SnapshotKey &oldKey, const SnapshotRow &row);
    void remove(const SnapshotKey &key);

    // The label of (device, group, row); empty unless exactly one row is found.
    QString label(int veridaneId, int group, int row);
    // Every label of the device, keyed by (group, row).
    QHash<QPair<int, int>, QString> labels(int veridaneId);
    // Every label row of the device as stored, null texts included.
    QHash<QPair<int, int>, QVariant> labelRows(int veridaneId);
    // Update-or-insert of one label; a failure is logged and reported, never thrown.
    bool storeLabel(int veridaneId, int group, int row, const QString &text);

private:
    void run(const desktop::SessionWrite &write);

    fb::Transaction &m_transaction;
};

// The row a save starts from. After a save whose commit did not report stored (`unsettled`)
// the row may already be under that save's key, on the server (the commit's answer was lost)
// or in the transaction kept for the retry: it is read back by that key first, else the save
// starts from `focused`. Throws fb::Error.
SnapshotRow SaveBase(desktop::TEditSession &session, const SnapshotRow &focused,
                     const std::optional<SnapshotRow> &unsettled);

} // namespace settings_editor
