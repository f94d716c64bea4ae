#pragma once

#include "platform/firebird/connection_params.h"

#include <QString>
#include <QStringList>

// The service's database file: "Veridane.FDB" in the program folder while the folder holds at
// most one "*.fdb" file (counted without regard to case); with more, the file named by
// [Database] File (relative to the program folder), else none.
QString serviceDatabaseFile(const QString &programFolder, const QString &configuredFile);
