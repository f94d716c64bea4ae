#pragma once

#include <functional>

class QObject;
class QUrl;

namespace desktop {

class TDeviceCommandMenus;
class TDeviceGrid;
class TGridRefresh;
class TMessageDispatcher;
class TServiceMessageBoxes;

// The parts of the main window the dispatcher's reports reach.
struct TDispatcherTargets
{
    TServiceMessageBoxes &boxes;
    TGridRefresh &refresh;
    TDeviceGrid &grid;
    TDeviceCommandMenus &menus;
    // Opens a file the service wrote; `done` learns whether that worked.
    std::function<void(const QUrl &file, std::function<void(bool)> done)> openFile;
};

// What the dispatcher reports reaches the main window: texts to show, the download menus, the
// spreadsheet to open and the grid refreshes. The connections end with `context`.
void bindDispatcher(TMessageDispatcher &dispatcher, const TDispatcherTargets &targets,
                    QObject &context);

} // namespace desktop
