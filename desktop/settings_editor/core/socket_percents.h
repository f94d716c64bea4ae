#pragma once

#include "desktop/settings_editor/core/settings_table.h"
#include "shared/settings_layout.h"

#include <vector>

// Percentages that live in the socket table rather than in the row's own element (the sensor
// processes' and the current simulations' on and off values): when the row names another
// socket, its cells show that socket's entry, so that what is saved is what is shown.
namespace settings_editor {

// Sets the socket-table cells of `row` that follow column `changed` from the entry it now
// names in `sockets`; an entry outside the table leaves them empty. Returns the columns set.
std::vector<int> RefreshSocketValues(SettingsTable &table, int row, int changed,
                                     const SettingsVeridaneV26_V27I::tDosen &sockets);

} // namespace settings_editor
