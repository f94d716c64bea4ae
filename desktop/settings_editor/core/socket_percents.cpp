#include "desktop/settings_editor/core/socket_percents.h"

namespace settings_editor {

using namespace SettingsVeridaneV26_V27I;

std::vector<int> RefreshSocketValues(SettingsTable &table, int row, int changed,
                                     const tDosen &sockets)
{
    std::vector<int> refreshed;
    const QString &socketColumn = table.columns().at(static_cast<std::size_t>(changed)).name;
    bool ok = false;
    const int entry = table.cell(row, changed).value.toInt(&ok);
    const std::optional<int> offset = ok ? tDosen::EntryOffset(entry) : std::nullopt;
    for (int column = 0; column < table.columnCount(); ++column) {
        const ColumnSpec &spec = table.columns()[static_cast<std::size_t>(column)];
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

} // namespace settings_editor
