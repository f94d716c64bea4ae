/*
 * Formats connection parameters as "Name=value" lines in a fixed order; params.password is never
 * read, the caller's mask is printed instead.
 */
#include "platform/firebird/connection_lines.h"

namespace fb {

QStringList connectionDefinitionLines(const ConnectionParams &params, const QString &mask)
{
    // Protocol and Pooled are constants, whatever params holds.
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

} // namespace fb
