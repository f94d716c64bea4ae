#pragma once

class QWidget;

namespace desktop {

// Restores a minimised window and makes it the active window; true when it is active
// afterwards. A window manager may refuse; nothing here throws.
bool ForceForegroundWindow(QWidget *window);

} // namespace desktop
