#pragma once

#include "platform/firebird/connection_params.h"
#include "platform/settings/settings.h"

#include <QString>
#include <QStringList>

namespace desktop {

// The database file the desktop opens: with two or more "*.fdb" files in the program folder
// the user chooses among candidates; otherwise it is the program's own name with ".FDB"
// (an existing file of that name in another case counts as it, so that the desktop and the
// service open the same file, as they did on a file system that ignores case).
struct DatabaseChoice
{
    QString file;
    QStringList candidates; // full paths, when the user has to choose

    bool needsChoice() const { return candidates.size() >= 2; }
};

DatabaseChoice desktopDatabaseFile(const QString &programFolder, const QString &programName);

// The login of veridane.ini (as the service reads it) for the chosen file.
fb::ConnectionParams desktopConnectionParams(const DatabaseSettings &settings, const QString &file);

// The connection definition's lines as the debug trace shows them: the password line carries
// nothing after "=".
QStringList oParamsLines(const fb::ConnectionParams &params);

} // namespace desktop
