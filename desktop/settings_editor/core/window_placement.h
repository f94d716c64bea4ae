#pragma once

#include <QRect>

// A dialog's stored place on a screen that may be smaller than the one it was stored on.
namespace settings_editor {

// Too wide: the screen's width from its left edge; too high: the screen's height from its
// top edge. A maximised window keeps its rectangle.
QRect FitToScreen(const QRect &stored, const QRect &screen, bool maximised);

} // namespace settings_editor
