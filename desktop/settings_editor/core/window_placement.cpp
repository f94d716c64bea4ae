/*
 * Stores a window's rectangle and maximised flag in one settings group, reads them back, and
 * shrinks a rectangle that is larger than the screen.
 */
#include "desktop/settings_editor/core/window_placement.h"

#include <QSettings>

namespace settings_editor {

QRect FitToScreen(const QRect &stored, const QRect &screen, bool maximised)
{
    QRect placed = stored;
    if (maximised) {
        return placed;
    }
    // Each direction is judged alone: 1600x700 on a 1280x800 screen becomes 1280 wide at the left
    // edge and keeps its top and height.
    if (placed.width() > screen.width()) {
        // setLeft() leaves the right edge where it is and so changes the width; setWidth() has to
        // follow it.
        placed.setLeft(screen.left());
        placed.setWidth(screen.width());
    }
    if (placed.height() > screen.height()) {
        placed.setTop(screen.top());
        placed.setHeight(screen.height());
    }
    return placed;
}

std::optional<WindowPlace> ReadWindowPlace(QSettings &settings, const QString &group)
{
    settings.beginGroup(group);
    const QRect stored(settings.value(QStringLiteral("Left")).toInt(),
                       settings.value(QStringLiteral("Top")).toInt(),
                       settings.value(QStringLiteral("Width")).toInt(),
                       settings.value(QStringLiteral("Height")).toInt());
    std::optional<WindowPlace> place;
    // Missing keys read as 0 and make an empty rectangle, which counts as no stored place.
    if (settings.contains(QStringLiteral("Width")) && !stored.isEmpty()) {
        place = WindowPlace{stored, settings.value(QStringLiteral("WindowState")).toInt() == 2};
    }
    // The group is closed on this single way out; left open, it would prefix the caller's later
    // keys.
    settings.endGroup();
    return place;
}

void WriteWindowPlace(QSettings &settings, const QString &group, const WindowPlace &place)
{
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("Left"), place.rect.left());
    settings.setValue(QStringLiteral("Top"), place.rect.top());
    settings.setValue(QStringLiteral("Width"), place.rect.width());
    settings.setValue(QStringLiteral("Height"), place.rect.height());
    settings.setValue(QStringLiteral("WindowState"), place.maximised ? 2 : 0);
    settings.endGroup();
}

} // namespace settings_editor
