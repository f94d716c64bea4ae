#pragma once

#include <QRect>
#include <QString>
#include <optional>

class QSettings;

// A dialog's stored place on a screen that may be smaller than the one it was stored on.
namespace settings_editor {

// Too wide: the screen's width from its left edge; too high: the screen's height from its
// top edge. A maximised window keeps its rectangle.
QRect FitToScreen(const QRect &stored, const QRect &screen, bool maximised);

struct WindowPlace
{
    QRect rect; // the normal geometry, also of a maximised window
    bool maximised = false;

    friend bool operator==(const WindowPlace &, const WindowPlace &) = default;
};

// The place kept in `group` ("Left", "Top", "Width", "Height", "WindowState" 2 for maximised);
// nothing when none or an empty one is kept.
std::optional<WindowPlace> ReadWindowPlace(QSettings &settings, const QString &group);
void WriteWindowPlace(QSettings &settings, const QString &group, const WindowPlace &place);

} // namespace settings_editor
