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

QStringList connectionParameterLines(const fb::ConnectionParams &params, const QString &mask)
{
    return {
        QStringLiteral("Protocol=TCPIP"),
        QStringLiteral("Server=%1").arg(params.server),
        QStringLiteral("Database=%1").arg(params.database),
        QStringLiteral("Port=%1").arg(params.port),
        QStringLiteral("User_Name=%1").arg(params.user),
        QStringLiteral("Password=%1").arg(mask),
        QStringLiteral("CharacterSet=%1").arg(params.charset),
        QStringLiteral("Pooled=True"),
    };
}
