#pragma once

#include "platform/firebird/database.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace desktop {

// The schema version of a database and what it needs.
struct VersionCheck
{
    int version = 0;
    bool needsRepair = false; // at the current version, lacking columns the steps never added
    QString error;            // the version could not be read: neither upgrade nor go on blindly

    bool readable() const { return error.isEmpty(); }
    // CheckDatabaseversion's answer: an older version, or the current one lacking columns.
    bool needsUpgrade() const;
    bool isNewer() const;
};

// Reads the version: a missing or empty DATABASE_VERSION table means version 0; any other
// failure is reported in `error`.
VersionCheck CheckDatabaseversion(fb::Database &database);

struct UpgradeOutcome
{
    bool ok = true;
    int failedStep = 0; // 0: none failed
    QString error;      // the database's own message for the failed step
    int versionAfter = 0;
};

// Runs the steps above `stored` in order, each committed with its version row, then the repair
// pass. A failing step gets no version row and stops the later steps.
UpgradeOutcome RunUpdateSteps(fb::Database &database, int stored, const QString &programVersion,
                              const QDateTime &now = QDateTime::currentDateTime());

// One step: its statements, then its version row. Throws fb::Error when a statement fails.
void UpdateToVersion(fb::Database &database, int step, const QString &programVersion,
                     const QDateTime &now);

} // namespace desktop
