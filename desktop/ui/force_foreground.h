#pragma once

class QWidget;

namespace desktop {

// Restores a minimised window and makes it the active window; true when it is active
// afterwards. A hidden window stays hidden (false); a window manager may refuse.
bool ForceForegroundWindow(QWidget *window);

} // namespace desktop
