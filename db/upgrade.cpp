/*
 * Supplies the SQL for upgrading or repairing a database and judges from Firebird's system tables
 * whether a repair is due. No script is run here; the caller gets the text and executes it.
 */
#include "db/upgrade.h"

#include "db/schema.h"
#include "platform/firebird/error.h"

#include <QFile>

namespace db {

namespace {

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("%1 is missing from the program").arg(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString upgradeStepScript(int step)
{
    // Raising currentSchemaVersion widens this range, so a matching step file must be added to the
    // resources.
    if (step < 1 || step > currentSchemaVersion)
        throw fb::Error(QStringLiteral("there is no upgrade step %1").arg(step));
    return resourceText(QStringLiteral(":/db/upgrade/step%1.sql").arg(step));
}

QString repairScript()
{
    return resourceText(QStringLiteral(":/db/upgrade/repair.sql"));
}

// Looks at the actual structure, not at the recorded version. One failed check is enough for true.
bool schemaNeedsRepair(fb::Transaction &transaction)
{
    const auto count = [&](const QString &sql) {
        return transaction.queryValue(sql).toInt();
    };
    // One column in the first table and three in the second make the expected 4.
    const int columns = count(QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
        "(RDB$RELATION_NAME = 'GERAETE_EINSTELLUNGEN' AND RDB$FIELD_NAME = 'STATUS') OR "
        "(RDB$RELATION_NAME = 'VERIDANE_EINSTELLUNGEN' AND "
        "RDB$FIELD_NAME IN ('WARNUNG_HL', 'WARNUNG_LL', 'WARNUNG_HYST'))"));
    // Sees only columns that exist; missing ones show in the count above.
    const int withoutDefault = count(QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
        "'VERIDANE_EINSTELLUNGEN' AND RDB$FIELD_NAME IN ('WARNUNG_HL', 'WARNUNG_LL', "
        "'WARNUNG_HYST') AND RDB$DEFAULT_SOURCE IS NULL"));
    // The length belongs to the underlying field, hence the join: 254 counts as narrow, 255 does
    // not.
    const int narrow = count(QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = 'PROGRAMM_PROPERTY' "
        "AND RF.RDB$FIELD_NAME = 'PROPERTY_VALUE' AND F.RDB$CHARACTER_LENGTH < 255"));
    // Here a match is the good case: a missing constraint and one with other rules both give 0.
    const int cascading =
        count(QStringLiteral("SELECT COUNT(*) FROM RDB$REF_CONSTRAINTS "
                             "WHERE RDB$CONSTRAINT_NAME = 'FK_VERIDANE_EINSTELLUNGEN' "
                             "AND RDB$DELETE_RULE = 'CASCADE' AND RDB$UPDATE_RULE = 'CASCADE'"));
    return columns < 4 || withoutDefault > 0 || narrow > 0 || cascading == 0;
}

} // namespace db
