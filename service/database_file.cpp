#include "service/database_file.h"

#include <QDir>

QString serviceDatabaseFile(const QString &programFolder, const QString &configuredFile)
{
    const QDir folder(programFolder);
    const QStringList databases =
        folder.entryList({QStringLiteral("*.fdb")}, QDir::Files, QDir::NoSort);
    if (databases.size() <= 1)
        return folder.filePath(QStringLiteral("Veridane.FDB"));
    if (configuredFile.isEmpty())
        return {};
    return QDir::cleanPath(folder.absoluteFilePath(configuredFile));
}
