#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <optional>

namespace desktop {

// A dialog's place on the screen as the user left it, in its own group of the user settings
// ("Geometry" as the window saves it, "Maximized").
struct DialogPlacement
{
    QByteArray geometry;
    bool maximized = false;

    bool operator==(const DialogPlacement &) const = default;
};

// Nothing when the group holds no placement.
std::optional<DialogPlacement> ReadDialogPlacement(QSettings &settings, const QString &group);
// Writes and syncs at once: the dialog may be the last thing the program does.
void StoreDialogPlacement(QSettings &settings, const QString &group,
                          const DialogPlacement &placement);

} // namespace desktop
