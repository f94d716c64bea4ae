#pragma once

#include "platform/firebird/connection_params.h"

#include <QString>
#include <QStringList>

// The name of the service's database file in its program folder.
inline const QString fixedDatabaseName = QStringLiteral("Veridane.FDB");

// The "*.fdb" files directly in the program folder, counted without regard to case.
QStringList databaseFilesIn(const QString &programFolder);

// The service's database file: "Veridane.FDB" in the program folder while the folder holds at
// most one "*.fdb" file; with more, the file named by [Database] File (relative to the program
// folder), else the one named "Veridane.FDB" (without regard to case), else none.
QString serviceDatabaseFile(const QString &programFolder, const QString &configuredFile);
