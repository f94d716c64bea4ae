#pragma once

#include <QRect>

namespace desktop {

// A dialog wider than the screen takes the screen's width at its left edge, one higher than
// the screen takes its height at its top edge; the rest of the placement stays.
QRect FitToScreen(const QRect &window, const QRect &screen);

} // namespace desktop
