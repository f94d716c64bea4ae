/*
 * Keeps percentages that several table rows share in step with one working socket table. An edit
 * arrives after its cell already holds the new value: a socket choice pulls percentages out of the
 * working table into its row, while a typed percentage is written to the working table and then to
 * the other rows naming that socket. SocketPercents holds the working table and announces the
 * cells that were set along with the edit.
 */
#include "desktop/settings_editor/core/socket_percents.h"

#include <algorithm>

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

namespace {

// Text that is no number and an entry that EntryOffset refuses both end as no offset, so callers
// test one case.
std::optional<int> entryOffset(const QVariant &socket)
{
    bool ok = false;
    const int entry = socket.toInt(&ok);
    return ok ? tDosen::EntryOffset(entry) : std::nullopt;
}

} // namespace

std::vector<int> RefreshSocketValues(SettingsTable &table, int row, int changed,
                                     const tDosen &sockets)
{
    std::vector<int> refreshed;
    const QString &socketColumn = table.columns().at(static_cast<std::size_t>(changed)).name;
    const std::optional<int> offset = entryOffset(table.cell(row, changed).value);
    for (int column = 0; column < table.columnCount(); ++column) {
        const ColumnSpec &spec = table.columns()[static_cast<std::size_t>(column)];
        // Columns are matched by name, so an edit in a column that no other column follows
        // refreshes nothing.
        if (spec.socketOf != socketColumn) {
            continue;
        }
        const QVariant value =
            offset ? QVariant(static_cast<int>(sockets.byte(*offset + spec.socketField)))
                   : QVariant();
        table.setValue(row, column, value);
        refreshed.push_back(column);
    }
    return refreshed;
}

std::vector<CellRef> ShareSocketEdit(const CellRef &edited,
                                     const std::vector<SettingsTable *> &tables, tDosen &sockets)
{
    std::vector<CellRef> changed;
    SettingsTable &table = *edited.table;
    const ColumnSpec &spec = table.columns().at(static_cast<std::size_t>(edited.column));
    // A column that follows no socket is either a socket choice or unrelated; the refresh handles
    // both, returning an empty list for the latter.
    if (spec.socketOf.isEmpty()) {
        for (const int column : RefreshSocketValues(table, edited.row, edited.column, sockets)) {
            changed.push_back({edited.table, edited.row, column});
        }
        return changed;
    }
    const std::optional<int> socketColumn = table.columnIndex(spec.socketOf);
    const std::optional<int> offset =
        socketColumn ? entryOffset(table.cell(edited.row, *socketColumn).value) : std::nullopt;
    bool ok = false;
    const int percent = table.cell(edited.row, edited.column).value.toInt(&ok);
    // Without a valid socket or a numeric percentage, the working table and the other rows stay as
    // they were.
    if (!offset || !ok) {
        return changed;
    }
    sockets.setByte(*offset + spec.socketField, static_cast<quint8>(percent));
    for (SettingsTable *other : tables) {
        for (int column = 0; column < other->columnCount(); ++column) {
            const ColumnSpec &follower = other->columns()[static_cast<std::size_t>(column)];
            const std::optional<int> follows =
                follower.socketOf.isEmpty() ? std::nullopt : other->columnIndex(follower.socketOf);
            // On and off values of a socket differ in socketField, so typing an on value leaves
            // the off values alone.
            if (!follows || follower.socketField != spec.socketField) {
                continue;
            }
            for (int row = 0; row < other->rowCount(); ++row) {
                const CellRef cell{other, row, column};
                // The offset is known to be set here, so rows without a valid socket never compare
                // equal. If 40 is typed for socket 3, other rows on socket 3 get 40 and rows on
                // socket 4 are passed over.
                if (cell == edited || entryOffset(other->cell(row, *follows).value) != offset) {
                    continue;
                }
                if (other->setValue(row, column, percent)) {
                    changed.push_back(cell);
                }
            }
        }
    }
    return changed;
}

SocketPercents::SocketPercents(QObject *parent)
    : QObject(parent)
{}

void SocketPercents::reset(const tDosen &decoded, std::vector<SettingsTable *> tables)
{
    m_working = decoded;
    // The tables are held by pointer and not owned; they have to outlive their use here or be
    // replaced by another reset.
    m_tables = std::move(tables);
}

void SocketPercents::edit(const CellRef &edited)
{
    // The working table and all following cells are set before the first signal goes out, so a
    // receiver sees them in their final state.
    for (const CellRef &cell : ShareSocketEdit(edited, m_tables, m_working)) {
        emit cellChanged(cell.table, cell.row, cell.column);
    }
}

} // namespace settings_editor
