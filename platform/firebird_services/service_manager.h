#pragma once

#include "platform/firebird/connection_params.h"

#include <QIODevice>
#include <QString>
#include <functional>

// Backup and restore through the database server's service manager, in this process. The
// backup file travels through the link (the server's "stdout" and "stdin"), so the user's file
// never has to be reachable by the server's own user. Failures are fb::Error with the server's
// messages; the password is never part of one.
namespace fb {

// A progress line of the transfer.
using ServiceProgress = std::function<void(const QString &)>;

// Writes a backup of params.database into out; progress gets the bytes written so far from
// time to time. Returns the number of bytes written.
qint64 backupDatabase(const ConnectionParams &params, QIODevice &out,
                      const ServiceProgress &progress = {});

// Restores the backup read from in into a new database file targetFile on the server (it must
// not exist); progress gets the bytes sent so far from time to time. Throws when the server reports
// an error or ends before the whole backup was read.
void restoreDatabase(const ConnectionParams &params, const QString &targetFile, QIODevice &in,
                     const ServiceProgress &progress = {});

// Forces every attachment of the database off and leaves it shut down (for replacing the
// file), or brings it online again.
void shutdownDatabase(const ConnectionParams &params);
void bringDatabaseOnline(const ConnectionParams &params);

} // namespace fb
