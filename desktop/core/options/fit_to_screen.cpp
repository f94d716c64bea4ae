/*
 * Treats width and height separately, so a side that fits keeps its position, even off the screen.
 */
#include "desktop/core/options/fit_to_screen.h"

namespace desktop {

QRect FitToScreen(const QRect &window, const QRect &screen)
{
    QRect fitted = window;
    if (window.width() > screen.width()) {
        // setLeft() leaves the right edge in place, so the width has to follow it.
        fitted.setLeft(screen.left());
        fitted.setWidth(screen.width());
    }
    if (window.height() > screen.height()) {
        fitted.setTop(screen.top());
        fitted.setHeight(screen.height());
    }
    return fitted;
}

} // namespace desktop
