#include "service/database_file.h"

#include <QDir>

QStringList databaseFilesIn(const QString &programFolder)
{
    // Name filters ignore case: "x.FDB" and "y.fdb" are both database files.
    return QDir(programFolder).entryList({QStringLiteral("*.fdb")}, QDir::Files, QDir::Name);
}

QString serviceDatabaseFile(const QString &programFolder, const QString &configuredFile)
{
    const QDir folder(programFolder);
    const QStringList databases = databaseFilesIn(programFolder);
    if (databases.size() <= 1)
        return folder.filePath(fixedDatabaseName);
    if (!configuredFile.isEmpty())
        return QDir::cleanPath(folder.absoluteFilePath(configuredFile));
    // An archive copy beside the database does not make the database unknown.
    if (databases.contains(fixedDatabaseName))
        return folder.filePath(fixedDatabaseName);
    for (const QString &name : databases)
        if (name.compare(fixedDatabaseName, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return {};
}
