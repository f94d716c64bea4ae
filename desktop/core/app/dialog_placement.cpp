/*
 * Keeps a dialog's placement in a named group of a QSettings object that the caller provides. Both
 * functions open the group below whatever group is already open there and close it before
 * returning, so the caller's position stays the same.
 */
#include "desktop/core/app/dialog_placement.h"

namespace desktop {

namespace {

const QString geometryKey = QStringLiteral("Geometry");
const QString maximizedKey = QStringLiteral("Maximized");

} // namespace

std::optional<DialogPlacement> ReadDialogPlacement(QSettings &settings, const QString &group)
{
    settings.beginGroup(group);
    std::optional<DialogPlacement> placement;
    // Either key is enough: with only "Maximized" the geometry is empty, with only "Geometry" the
    // dialog counts as not maximized.
    if (settings.contains(geometryKey) || settings.contains(maximizedKey)) {
        placement = DialogPlacement{settings.value(geometryKey).toByteArray(),
                                    settings.value(maximizedKey, false).toBool()};
    }
    settings.endGroup();
    return placement;
}

void StoreDialogPlacement(QSettings &settings, const QString &group,
                          const DialogPlacement &placement)
{
    settings.beginGroup(group);
    settings.setValue(geometryKey, placement.geometry);
    settings.setValue(maximizedKey, placement.maximized);
    settings.endGroup();
    settings.sync();
}

} // namespace desktop
