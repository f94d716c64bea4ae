#pragma once

#include <functional>

class QUrl;
class QWidget;

namespace desktop {

class TMainState;
struct ServiceStartupContext;
struct TProgramUpdateHooks;
struct TStartupContext;

// What the main window hands the program update: the program, the service and its tasks,
// the trace; `endProgram` ends this program after a restart was arranged.
TProgramUpdateHooks programUpdateHooks(const TStartupContext &context, TMainState &state,
                                       std::function<void()> endProgram);

// What the start-up's service steps need: the window to bring to the front (not with the
// switch "NoFront"), the service and its tasks, the trace.
ServiceStartupContext serviceStartupContext(QWidget &window, const TStartupContext &context,
                                            TMainState &state);

// Opens a file the service wrote with the desktop's program; `done` learns whether that worked.
using OpenServiceFile = std::function<void(const QUrl &file, std::function<void(bool)> done)>;
OpenServiceFile serviceFileOpener(const TStartupContext &context);

} // namespace desktop
