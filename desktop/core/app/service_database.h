#pragma once

#include <QString>

namespace desktop {

// The service of a program folder works on one database file; live values and device commands
// name that file's devices by their position in the service's list. The desktop may open
// another file of the folder (an archive copy): positions then point at other devices.

// The file the service of the folder opens: "Veridane.FDB" while the folder holds at most one
// "*.fdb" file; with more, the file named by [Database] File, else the one named
// "Veridane.FDB" (without regard to case), else none (empty).
QString serviceDatabaseFileOf(const QString &programFolder, const QString &configuredFile);

// Whether the desktop's database file is the one the service works on. True when the service's
// file is not known (it then opens none and sends no device), so that only a file that is
// surely another one is shown without live state.
bool isServiceDatabase(const QString &programFolder, const QString &configuredFile,
                       const QString &desktopFile);

// What the user reads once when the desktop works on another file than the service.
QString notServiceDatabaseText(const QString &desktopFile, const QString &serviceFile);

} // namespace desktop
