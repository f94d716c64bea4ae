#pragma once

#include "desktop/core/session/edit_session.h"
#include "desktop/settings_editor/core/snapshot_row.h"

#include <optional>

// The editor's writes as its edit session makes them: each with how to tell it is stored and,
// where it can be, how to take it back.
namespace settings_editor {

// The columns of a snapshot row, in SnapshotRow's order.
QString SnapshotColumns();

desktop::SessionWrite SnapshotInsert(const SnapshotRow &row);
// Writes all columns of the row found by `oldKey` (the key itself may change).
desktop::SqlStatement SnapshotUpdateStatement(const SnapshotKey &oldKey, const SnapshotRow &row);
// `before` is the row as the editor read it: the update counts only where the row still holds
// it (else desktop::RowConflict), and it can be put back.
desktop::SessionWrite SnapshotUpdate(const SnapshotRow &before, const SnapshotRow &row);
// The row as it was read, so that it can be put back.
desktop::SessionWrite SnapshotRemove(const SnapshotRow &row);
// `before` is the stored BEZEICHNUNG (possibly null) as the transaction holds it, none when
// there is no row, so that it can be put back.
desktop::SessionWrite LabelWrite(int veridaneId, int group, int row, const QString &text,
                                 const std::optional<QVariant> &before);

} // namespace settings_editor
