/*
 * Lists the tables of one snapshot as pointers into the struct, for walks that treat them alike,
 * and reads the programming level from the system block.
 */
#include "desktop/settings_editor/core/snapshot_tables.h"

namespace settings_editor {

std::vector<SettingsTable *> SnapshotTables::all()
{
    std::vector<SettingsTable *> tables{&system, &feedingPauseControls};
    for (SettingsTable &sensor : sensors) {
        tables.push_back(&sensor);
    }
    for (SettingsTable *table : {&current, &dayNight, &moon, &feedingPause, &lightFunction,
                                 &lightPoints, &timer, &interval, &sockets}) {
        tables.push_back(table);
    }
    return tables;
}

std::vector<const SettingsTable *> SnapshotTables::all() const
{
    std::vector<const SettingsTable *> tables;
    // The const list is built from the mutable one, so the table order is set in one place.
    for (SettingsTable *table : const_cast<SnapshotTables *>(this)->all()) {
        tables.push_back(table);
    }
    return tables;
}

bool ExpertLevel(const SnapshotTables &tables)
{
    // Without a system row the level counts as not expert.
    return tables.system.rowCount() > 0 &&
           tables.system.value(0, QStringLiteral("ProgStufe")).toInt() == 1;
}

} // namespace settings_editor
