#include "desktop/ui/force_foreground.h"

#include <QApplication>
#include <QWidget>

namespace desktop {

bool ForceForegroundWindow(QWidget *window)
{
    if (!window)
        return false;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // A hidden window cannot come to the front; showing it is the caller's decision.
    if (!window->isVisible())
        return false;
    if (window->isActiveWindow())
        return true;
    window->raise();
    window->activateWindow();
    // The platform reports the activation as an event of its own.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window->isActiveWindow();
}

} // namespace desktop
