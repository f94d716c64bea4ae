/*
 * Finds the database file for a program folder and builds the Firebird connection parameters for
 * it. A choice among several files is left to the caller, which gets their full paths.
 */
#include "desktop/core/app/database_login.h"

#include "db/connection_settings.h"
#include "platform/firebird/connection_lines.h"

#include <QDir>

namespace desktop {

DatabaseChoice desktopDatabaseFile(const QString &programFolder, const QString &programName)
{
    const QDir folder(programFolder);
    // Name filters ignore case: "x.FDB" and "y.fdb" are both database files.
    const QStringList databases =
        folder.entryList({QStringLiteral("*.fdb")}, QDir::Files, QDir::NoSort);
    DatabaseChoice choice;
    // With two or more files `file` stays empty, even when one of them bears the program's name.
    if (databases.size() >= 2) {
        for (const QString &name : databases)
            choice.candidates << folder.absoluteFilePath(name);
        return choice;
    }
    const QString ownName = programName + QStringLiteral(".FDB");
    // This path stands even when no such file exists, and a single database file of another name
    // is not taken instead. The loop below only swaps in the spelling found on disk, such as
    // "veridane.fdb" for "Veridane.FDB".
    choice.file = folder.absoluteFilePath(ownName);
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (name.compare(ownName, Qt::CaseInsensitive) == 0)
            choice.file = folder.absoluteFilePath(name);
    }
    return choice;
}

fb::ConnectionParams desktopConnectionParams(const DatabaseSettings &settings, const QString &file)
{
    return db::connectionParams(settings, file);
}

QStringList oParamsLines(const fb::ConnectionParams &params)
{
    return fb::connectionDefinitionLines(params, {});
}

} // namespace desktop
