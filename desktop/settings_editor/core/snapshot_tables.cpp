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
    for (SettingsTable *table : const_cast<SnapshotTables *>(this)->all()) {
        tables.push_back(table);
    }
    return tables;
}

} // namespace settings_editor
