#include "desktop/settings_editor/core/window_placement.h"

namespace settings_editor {

QRect FitToScreen(const QRect &stored, const QRect &screen, bool maximised)
{
    QRect placed = stored;
    if (maximised) {
        return placed;
    }
    if (placed.width() > screen.width()) {
        placed.setLeft(screen.left());
        placed.setWidth(screen.width());
    }
    if (placed.height() > screen.height()) {
        placed.setTop(screen.top());
        placed.setHeight(screen.height());
    }
    return placed;
}

} // namespace settings_editor
