#pragma once

namespace desktop {

class TfrmMain;
class TMessageDispatcher;

// What the dispatcher reports reaches the main window: texts to show, the download menus, the
// spreadsheet to open and the grid refreshes.
void bindDispatcher(TfrmMain &window, TMessageDispatcher &dispatcher);

} // namespace desktop
