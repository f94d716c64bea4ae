/*
 * Checks the database upgrade against a real Firebird server. OldDatabase builds a database as it
 * stood at a chosen version, CheckDatabaseversion tells what it needs, and RunUpdateSteps brings
 * it up to version 8. The result is compared, through the sorted text lines of schemaOf, with a
 * newly made database, and the stored rows are checked as well. Other tests cover a step that
 * fails halfway, the repair of a version 8 database, and version tables that are empty, absent or
 * unreachable.
 */
#include "case_name.h"
#include "db/connection_settings.h"
#include "db/schema.h"
#include "desktop/core/database/schema_upgrade.h"
#include "platform/firebird/error.h"
#include "platform/firebird/script.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

using desktop::CheckDatabaseversion;
using desktop::RunUpdateSteps;
using desktop::UpdateToVersion;
using desktop::UpgradeOutcome;
using desktop::VersionCheck;
using testing_support::ServerFolder;
using testing_support::TestDatabase;

const QString programVersion = QStringLiteral("1.2.3.4");
const QDateTime upgradeTime(QDate(2026, 3, 14), QTime(15, 9, 26));

// Needs VERIDANE_SOURCE_DIR to point at the source tree. A file that cannot be opened gives an
// empty script, and the test then fails later, when the tables are used.
QString version0Script()
{
    QFile file(QDir(qEnvironmentVariable("VERIDANE_SOURCE_DIR"))
                   .filePath(QStringLiteral("tests/desktop/core/database/version0.sql")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A database made the way older programs left it: the version-0 tables with a device, its
// inputs, a recorded value and an option, then steps 1 to `version`.
class OldDatabase
{
public:
    explicit OldDatabase(int version)
        : settings_(testing_support::testSettings())
        , database_(fb::Database::create(db::connectionParams(
              settings_.database, folder_.filePath(QStringLiteral("old.fdb")))))
    {
        // The tables must exist before the rows, and the rows before the steps, so that the steps
        // have existing data to convert.
        fb::runScript(database_, version0Script());
        fb::Transaction tr = database_.begin();
        tr.execute(
            QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, "
                           "COMPORT, IP_ADRESSE, PORT) VALUES (1, TRUE, 'Teich', 3, '', 0)"));
        // Eight inputs with 900 as the upper alarm level; the upgrade test counts these rows again
        // afterwards.
        for (int input = 1; input <= 8; ++input)
            tr.execute(QStringLiteral("INSERT INTO VERIDANE_EINSTELLUNGEN VALUES "
                                      "(1, ?, TRUE, ?, 'mV', 900, 100, 5, 255, TRUE, 1)"),
                       {input, QStringLiteral("Redox %1").arg(input)});
        tr.execute(QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
                                  "INPUT1, TEXT1) VALUES (1, '2020-05-01 12:00:00', 7.25, 'ok')"));
        tr.execute(
            QStringLiteral("INSERT INTO PROGRAMM_PROPERTY VALUES (7, 'SMTP', 'mail.local')"));
        tr.commit();
        // Runs no step for version 0 and steps 1 to 5 for version 5. The steps begin after the
        // commit, as they work on the database and not on this transaction.
        for (int step = 1; step <= version; ++step)
            UpdateToVersion(database_, step, QStringLiteral("0.9.0.1"), upgradeTime);
    }
    ~OldDatabase()
    {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // swallowed.
        try {
            database_.drop();
        } catch (const fb::Error &) {
            // The folder goes away with the test.
        }
    }
    fb::Database &database() { return database_; }
    // Reads one value in a transaction of its own, so it sees whatever the upgrade has committed
    // before the call.
    QVariant value(const QString &sql)
    {
        fb::Transaction tr = database_.begin();
        const QVariant v = tr.queryValue(sql);
        tr.commit();
        return v;
    }
    // Commits at once, so that the change is visible to the check or upgrade that follows.
    void execute(const QString &sql)
    {
        fb::Transaction tr = database_.begin();
        tr.execute(sql);
        tr.commit();
    }

private:
    // The order matters: database_ is created from settings_ and a path in folder_, so both must
    // come first. Destruction runs the other way, which closes the database before its folder
    // goes.
    VeridaneSettings settings_;
    ServerFolder folder_;
    fb::Database database_;
};

// The user-made schema as the system tables describe it, one sorted line per item: columns
// with their types and defaults, keys with their columns and rules, procedure and trigger
// sources, generators. Column positions and system-made names are left out.
QStringList schemaOf(fb::Database &database)
{
    // The first text of each pair becomes the prefix of its lines. COALESCE turns nulls into 0 or
    // an empty text, so a flag stored as null and one stored as 0 compare equal.
    const QList<QPair<QString, QString>> queries{
        {QStringLiteral("field"),
         QStringLiteral(
             "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
             "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
             "COALESCE(F.RDB$FIELD_PRECISION, 0), F.RDB$FIELD_SCALE, "
             "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
             "TRIM(CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE, '') "
             "AS VARCHAR(200))) "
             "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
             "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
             "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
             "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")},
        {QStringLiteral("key"),
         QStringLiteral(
             "SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), "
             "TRIM(RC.RDB$CONSTRAINT_TYPE), "
             "(SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S "
             "WHERE S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME), "
             "COALESCE(TRIM(REF.RDB$CONST_NAME_UQ), ''), COALESCE(TRIM(REF.RDB$UPDATE_RULE), ''), "
             "COALESCE(TRIM(REF.RDB$DELETE_RULE), '') "
             "FROM RDB$RELATION_CONSTRAINTS RC LEFT JOIN RDB$REF_CONSTRAINTS REF "
             "ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
             "WHERE RC.RDB$CONSTRAINT_TYPE <> 'NOT NULL' "
             "AND RC.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
             "AND RC.RDB$RELATION_NAME NOT STARTING WITH 'MON$'")},
        {QStringLiteral("procedure"),
         QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), "
                        "CAST(RDB$PROCEDURE_SOURCE AS VARCHAR(4000)) FROM RDB$PROCEDURES "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")},
        {QStringLiteral("parameter"),
         QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), TRIM(RDB$PARAMETER_NAME), "
                        "RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")},
        {QStringLiteral("trigger"),
         QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), "
                        "RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE, "
                        "CAST(RDB$TRIGGER_SOURCE AS VARCHAR(4000)) FROM RDB$TRIGGERS "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")},
        {QStringLiteral("generator"),
         QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")},
    };
    QStringList lines;
    fb::Transaction tr = database.begin();
    for (const auto &[kind, sql] : queries) {
        for (const fb::Row &row : tr.query(sql)) {
            // One line per row, such as generator|NAME; the kind in front keeps a table and a
            // procedure of the same name apart.
            QStringList cells{kind};
            for (const QVariant &cell : row)
                cells.append(cell.toString().trimmed());
            lines.append(cells.join(QLatin1Char('|')));
        }
    }
    tr.commit();
    // The queries have no ORDER BY, so sorting is what makes two databases comparable line by
    // line.
    lines.sort();
    return lines;
}

// The reference to compare with: the schema of a database made new, without any upgrade steps. It
// is built anew on each call and dropped from use once the lines are read.
QStringList freshSchema()
{
    TestDatabase fresh;
    return schemaOf(fresh.database());
}

// The parameter is the version the old database starts from.
class UpgradeFromVersion : public ::testing::TestWithParam<int>
{};

TEST_P(UpgradeFromVersion, ReachesTheFreshSchemaAndKeepsTheData)
{
    const int version = GetParam();
    OldDatabase old(version);
    const VersionCheck check = CheckDatabaseversion(old.database());
    ASSERT_TRUE(check.readable()) << check.error.toStdString();
    EXPECT_EQ(check.version, version);
    EXPECT_TRUE(check.needsUpgrade());
    const QStringList fresh = freshSchema();
    // Guards the comparison below: two lists that are empty or nearly so would be equal without
    // proving anything.
    ASSERT_GT(fresh.size(), 90);
    // A text with an umlaut must come through unharmed, which shows that the sources are read and
    // decoded properly.
    ASSERT_TRUE(fresh.join(QLatin1Char('\n')).contains(QStringLiteral("geändert Built 142")));
    // The old schema must differ at first, or the equality after the upgrade would say nothing
    // about the steps.
    EXPECT_NE(schemaOf(old.database()), fresh);

    const UpgradeOutcome outcome =
        RunUpdateSteps(old.database(), version, programVersion, upgradeTime);
    // The later checks make sense only after a complete upgrade; on failure the message names the
    // step and its error.
    ASSERT_TRUE(outcome.ok) << outcome.failedStep << ": " << outcome.error.toStdString();
    EXPECT_EQ(outcome.versionAfter, 8);
    EXPECT_EQ(schemaOf(old.database()), fresh);

    const VersionCheck after = CheckDatabaseversion(old.database());
    EXPECT_EQ(after.version, 8);
    EXPECT_FALSE(after.needsUpgrade());

    EXPECT_EQ(old.value(QStringLiteral("SELECT BEZEICHNUNG FROM VERIDANE WHERE VERIDANE_ID = 1"))
                  .toString(),
              QStringLiteral("Teich"));
    // The alarm level is the one stored by OldDatabase; the warning level 999 and the export flag
    // are what the upgrade fills in for rows that existed before. All eight inputs must match.
    EXPECT_EQ(old.value(QStringLiteral("SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN "
                                       "WHERE VERIDANE_ID = 1 AND ALARM_HL = 900 "
                                       "AND WARNUNG_HL = 999 AND EXPORT_EMONCMS = FALSE"))
                  .toInt(),
              8);
    EXPECT_EQ(old.value(QStringLiteral("SELECT INPUT1 FROM KURVENAUFZEICHNUNG")).toDouble(), 7.25);
    EXPECT_EQ(old.value(QStringLiteral("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 7"))
                  .toString(),
              QStringLiteral("mail.local"));
    // The device was stored without socket names, so its sixteen must come from the upgrade.
    EXPECT_EQ(old.value(QStringLiteral(
                            "SELECT COUNT(*) FROM GERAETE_DOSEN_BEZEICHNUNG WHERE VERIDANE_ID = 1"))
                  .toInt(),
              16);
    // Rows of the steps run now carry this program's version; rows 4 to 8 the time.
    EXPECT_EQ(old.value(QStringLiteral("SELECT COUNT(*) FROM DATABASE_VERSION WHERE PRG_VER = ?")
                            .replace(QLatin1Char('?'), QStringLiteral("'1.2.3.4'")))
                  .toInt(),
              8 - version);
    // Rows 1 to 3 have no time, whichever program ran the steps.
    EXPECT_EQ(old.value(QStringLiteral("SELECT COUNT(*) FROM DATABASE_VERSION "
                                       "WHERE DATUM_ZEIT IS NULL AND \"VERSION\" <= 3"))
                  .toInt(),
              3);
    // OldDatabase passes the same time to its steps, so the count is five for each starting
    // version, not just for the steps run here.
    EXPECT_EQ(old.value(QStringLiteral("SELECT COUNT(*) FROM DATABASE_VERSION "
                                       "WHERE DATUM_ZEIT = '2026-03-14 15:09:26'"))
                  .toInt(),
              5);

    // The new device trigger works on the upgraded database.
    old.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                               "IP_ADRESSE, PORT) VALUES (2, TRUE, 'Riff', 4, '', 0)"));
    // Just the device was inserted, so its eight input rows must come from the trigger.
    EXPECT_EQ(old.value(QStringLiteral(
                            "SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 2"))
                  .toInt(),
              8);
}

// The end of Range is excluded: this runs versions 0 to 7. Version 8 has its own repair tests
// below.
INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, UpgradeFromVersion, ::testing::Range(0, 8),
                         [](const auto &info) {
                             return "FromVersion" + std::to_string(info.param);
                         });

TEST(SchemaUpgrade, AFailingStepKeepsTheVersionBelowItAndARerunCompletes)
{
    OldDatabase old(5);
    // A LOGGING table without the ID column its trigger needs: step 7 cannot complete.
    old.execute(QStringLiteral("CREATE TABLE LOGGING (MELDUNG VARCHAR(100))"));
    // Step 6 completes and records its version; step 7 then fails, so the outcome names 7 as
    // failed and 6 as reached.
    const UpgradeOutcome failed = RunUpdateSteps(old.database(), 5, programVersion, upgradeTime);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.failedStep, 7);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(failed.versionAfter, 6);
    // Read back from the database, so the recorded version must agree with the reported outcome.
    EXPECT_EQ(CheckDatabaseversion(old.database()).version, 6);
    EXPECT_EQ(old.value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                       "WHERE RDB$RELATION_NAME = 'LOGGING_SENSOR'"))
                  .toInt(),
              1)
        << "the statements before the failing one stay";

    old.execute(QStringLiteral("DROP TABLE LOGGING"));
    // Starts from the version that was kept. LOGGING_SENSOR is already there from the failed
    // attempt, so step 7 must cope with finding part of its work done.
    const UpgradeOutcome rerun = RunUpdateSteps(old.database(), 6, programVersion, upgradeTime);
    ASSERT_TRUE(rerun.ok) << rerun.error.toStdString();
    EXPECT_EQ(schemaOf(old.database()), freshSchema());
}

TEST(SchemaUpgrade, StepThreeNamesOnlyTheSocketsOfDevicesWithoutNames)
{
    OldDatabase old(2);
    // Made after step 2: its trigger already gave it socket names.
    old.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                               "IP_ADRESSE, PORT) VALUES (2, TRUE, 'Riff', 4, '', 0)"));
    const UpgradeOutcome outcome = RunUpdateSteps(old.database(), 2, programVersion, upgradeTime);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // Sixteen names for each of two devices. Had step 3 named the sockets of device 2 again, there
    // would be 48, or a key violation.
    EXPECT_EQ(old.value(QStringLiteral("SELECT COUNT(*) FROM GERAETE_DOSEN_BEZEICHNUNG")).toInt(),
              32);
}

TEST(SchemaUpgrade, AVersionEightDatabaseMadeByTheStepsIsRepaired)
{
    OldDatabase old(8);
    // Running all eight steps leaves version 8 but not yet the fresh schema. The version number
    // alone would call this database current; needsRepair is what makes needsUpgrade true.
    const VersionCheck check = CheckDatabaseversion(old.database());
    EXPECT_EQ(check.version, 8);
    EXPECT_TRUE(check.needsRepair);
    EXPECT_TRUE(check.needsUpgrade());

    // Starting at 8 leaves no numbered step to run, so this call does just the repair.
    const UpgradeOutcome outcome = RunUpdateSteps(old.database(), 8, programVersion, upgradeTime);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(old.value(QStringLiteral("SELECT COUNT(*) FROM DATABASE_VERSION")).toInt(), 8)
        << "no version row for the repair";
    EXPECT_EQ(schemaOf(old.database()), freshSchema());
    // A second check must find nothing left, or the repair would be asked for at each start.
    EXPECT_FALSE(CheckDatabaseversion(old.database()).needsUpgrade());
}

TEST(SchemaUpgrade, TheRepairGivesHandMadeWarningColumnsTheirDefaults)
{
    OldDatabase old(8);
    for (const char *column : {"WARNUNG_HL", "WARNUNG_LL", "WARNUNG_HYST"}) {
        // The default is needed for a moment: it gives the existing rows a value for the NOT NULL
        // column. Dropping it next leaves columns that hold 5 but have no default, as a hand-made
        // change might.
        old.execute(QStringLiteral("ALTER TABLE VERIDANE_EINSTELLUNGEN ADD %1 DOUBLE PRECISION "
                                   "DEFAULT 5 NOT NULL")
                        .arg(QLatin1String(column)));
        old.execute(QStringLiteral("ALTER TABLE VERIDANE_EINSTELLUNGEN ALTER %1 DROP DEFAULT")
                        .arg(QLatin1String(column)));
    }
    EXPECT_TRUE(CheckDatabaseversion(old.database()).needsRepair);
    const UpgradeOutcome outcome = RunUpdateSteps(old.database(), 8, programVersion, upgradeTime);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(schemaOf(old.database()), freshSchema());
    // The repair adds the missing defaults for new rows but must not overwrite existing ones, so
    // the lowest value is still 5.
    EXPECT_EQ(
        old.value(QStringLiteral("SELECT MIN(WARNUNG_HL) FROM VERIDANE_EINSTELLUNGEN")).toDouble(),
        5.0)
        << "stored values stay";
}

TEST(VersionCheck, ReadsTheVersionAndTellsWhatItNeeds)
{
    TestDatabase fresh;
    // A new database is the one case here that needs neither steps nor repair.
    VersionCheck check = CheckDatabaseversion(fresh.database());
    EXPECT_EQ(check.version, 8);
    EXPECT_FALSE(check.needsRepair);
    EXPECT_FALSE(check.needsUpgrade());
    EXPECT_FALSE(check.isNewer());

    fb::Transaction tr = fresh.database().begin();
    // The version rows up to 8 stay in place, so reading 9 means the highest row counts. A newer
    // database must not be upgraded, since this program does not know its schema.
    tr.execute(QStringLiteral("INSERT INTO DATABASE_VERSION (\"VERSION\") VALUES (9)"));
    tr.commit();
    check = CheckDatabaseversion(fresh.database());
    EXPECT_EQ(check.version, 9);
    EXPECT_TRUE(check.isNewer());
    EXPECT_FALSE(check.needsUpgrade());

    tr = fresh.database().begin();
    tr.execute(QStringLiteral("DELETE FROM DATABASE_VERSION"));
    tr.commit();
    check = CheckDatabaseversion(fresh.database());
    // An empty version table is still a readable database: it counts as version 0, not as an
    // error.
    EXPECT_TRUE(check.readable());
    EXPECT_EQ(check.version, 0);
    EXPECT_TRUE(check.needsUpgrade());
}

TEST(VersionCheck, AMissingVersionTableIsVersionZero)
{
    OldDatabase old(0);
    // The other tables remain, so this is an old database without a version record and must be
    // offered the upgrade.
    old.execute(QStringLiteral("DROP TABLE DATABASE_VERSION"));
    const VersionCheck check = CheckDatabaseversion(old.database());
    EXPECT_TRUE(check.readable()) << check.error.toStdString();
    EXPECT_EQ(check.version, 0);
    EXPECT_TRUE(check.needsUpgrade());
}

TEST(VersionCheck, AnUnreadableDatabaseIsNeitherUpgradedNorCurrent)
{
    const VeridaneSettings settings = testing_support::testSettings();
    ServerFolder folder;
    // No database is ever created at this path. The connection error must end up in the check
    // result and not escape as an exception.
    fb::Database missing(
        db::connectionParams(settings.database, folder.filePath(QStringLiteral("none.fdb"))));
    const VersionCheck check = CheckDatabaseversion(missing);
    EXPECT_FALSE(check.readable());
    // Version 0 and unreadable must stay distinct: an upgrade must not be started on a database
    // that could not be opened.
    EXPECT_FALSE(check.needsUpgrade());
    EXPECT_FALSE(check.isNewer());
}

} // namespace
