#pragma once

#include <QString>

namespace fb {

struct ConnectionParams
{
    QString server = QStringLiteral("localhost");
    int port = 3050;
    QString database; // file path on the server
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString charset = QStringLiteral("UTF8");
    int connectTimeoutSeconds = 10;

    // "server/port:file", the form the client library understands.
    QString connectionString() const
    {
        return QStringLiteral("%1/%2:%3").arg(server).arg(port).arg(database);
    }
    // For messages: everything but the password.
    QString describe() const { return QStringLiteral("%1 as %2").arg(connectionString(), user); }
};

} // namespace fb
