#pragma once

#include "desktop/core/app/database_login.h"

#include <QString>
#include <QUrl>

namespace desktop {

// The start-up sequence's decisions, free of side effects; the main window carries them out.

inline constexpr int currentSchemaVersion = 8;

enum class SchemaStep
{
    Current,     // go on
    Newer,       // tell the user the program was not tested with it, then go on
    NeedsUpgrade // the upgrade path: the program ends after it
};

SchemaStep schemaStep(int version);

// What the upgrade path does (the service is stopped first when it runs).
enum class UpgradeStep
{
    StopService, // the service runs or its state is unknown to be stopped: stop it first
    RunUpgrade,  // service not installed (-1) or stopped
    ServiceStillRuns
};

UpgradeStep upgradeStep(int serviceStatus, bool stopAttempted);

// Service states as the service manager reports them; -1 when not available.
inline constexpr int serviceNotAvailable = -1;
inline constexpr int serviceStopped = 1;
inline constexpr int serviceRunning = 4;

inline bool IsServiceRunning(int status)
{
    return status == serviceRunning;
}
inline bool IsServiceStopped(int status)
{
    return status == serviceStopped;
}

// The what's-new page to open after a version change: "Was-ist-neu.html" for "DE",
// "Whats-new.html" otherwise, under the configured base address. Empty when the version is
// unchanged or no base address is set.
QUrl whatsNewPage(const QString &previousVersion, const QString &currentVersion,
                  const QString &language, const QString &baseAddress);

// Why the service of the program folder cannot work, as far as the folder shows it: several
// "*.fdb" files, none named "Veridane.FDB" and none named by [Database] File, so the service
// opens no database. A text for the user, or "" when the folder shows no such cause.
QString serviceDatabaseProblem(const QString &programFolder, const QString &configuredFile);

// The service runs but its message port did not answer within the wait.
QString servicePortSilentText(int port);

// What the user learns when the running service's port stayed silent: the reason the folder
// shows (serviceDatabaseProblem), else the plain fact (servicePortSilentText).
QString servicePortSilentMessage(const QString &programFolder, const QString &configuredFile,
                                 int port);

// The program's version as "%d.%d.%d Build %d".
QString GetFileVersionText();

} // namespace desktop
