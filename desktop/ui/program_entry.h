#pragma once

class QApplication;

namespace desktop {

// The program VeriDane: logger, splash window, single-instance guard, then the main window and
// its message loop. A second start hands "activate" to the running one and returns 0.
int runDesktop(QApplication &app);

} // namespace desktop
