/*
 * Finds out which schema version a database has and brings it up to the current one. The check
 * reads the version without changing anything, and its result tells whether the steps are due.
 * Each step runs its script and then records its version row, so the table names the last step
 * that succeeded. The repair script follows once no step has failed.
 */
#include "desktop/core/database/schema_upgrade.h"

#include "db/schema.h"
#include "db/upgrade.h"
#include "platform/firebird/script.h"

namespace desktop {

bool VersionCheck::needsUpgrade() const
{
    // An unreadable version is held as 0, so without the readable() test it would look like a
    // database in need of every step.
    return readable() && (version < db::currentSchemaVersion ||
                          (version == db::currentSchemaVersion && needsRepair));
}

bool VersionCheck::isNewer() const
{
    return readable() && version > db::currentSchemaVersion;
}

VersionCheck CheckDatabaseversion(fb::Database &database)
{
    VersionCheck check;
    try {
        fb::Transaction transaction = database.begin();
        const bool hasTable =
            transaction
                .queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                           "WHERE RDB$RELATION_NAME = 'DATABASE_VERSION'"))
                .toInt() > 0;
        // Queried only when the table exists, since selecting from a missing table would raise an
        // error instead of giving version 0.
        if (hasTable)
            check.version = db::schemaVersion(transaction);
        // Columns are checked at the current version only; an older database is due for an upgrade
        // anyway.
        if (check.version == db::currentSchemaVersion)
            check.needsRepair = db::schemaNeedsRepair(transaction);
        transaction.commit();
    } catch (const std::exception &e) {
        check.version = 0;
        check.error = QString::fromUtf8(e.what());
    }
    return check;
}

void UpdateToVersion(fb::Database &database, int step, const QString &programVersion,
                     const QDateTime &now)
{
    fb::ScriptOptions options;
    options.terminator = QStringLiteral("!!");
    // The script comes before the version row: if it throws, no row claims the step, and the next
    // run starts with it again.
    fb::runScript(database, db::upgradeStepScript(step), options);
    // The first three steps never recorded a time.
    const QVariant when = step <= 3 ? QVariant::fromValue(nullptr) : QVariant(now);
    fb::Transaction transaction = database.begin();
    transaction.execute(
        QStringLiteral(
            "INSERT INTO DATABASE_VERSION (\"VERSION\", DATUM_ZEIT, PRG_VER) VALUES (?, ?, ?)"),
        {step, when, programVersion});
    transaction.commit();
}

UpgradeOutcome RunUpdateSteps(fb::Database &database, int stored, const QString &programVersion,
                              const QDateTime &now)
{
    UpgradeOutcome outcome;
    outcome.versionAfter = stored;
    // With stored 5 and current version 8, steps 6, 7 and 8 are due; if 7 fails, versionAfter is
    // 6, failedStep is 7, and neither step 8 nor the repair runs.
    for (int step = stored + 1; step <= db::currentSchemaVersion; ++step) {
        try {
            UpdateToVersion(database, step, programVersion, now);
            outcome.versionAfter = step;
        } catch (const std::exception &e) {
            outcome.ok = false;
            outcome.failedStep = step;
            outcome.error = QString::fromUtf8(e.what());
            return outcome;
        }
    }
    // Runs even when no step was due, which serves a database at the current version that lacks
    // columns. A failure here leaves failedStep at 0 and versionAfter at the last step done.
    try {
        fb::ScriptOptions options;
        options.terminator = QStringLiteral("!!");
        fb::runScript(database, db::repairScript(), options);
    } catch (const std::exception &e) {
        outcome.ok = false;
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
}

} // namespace desktop
