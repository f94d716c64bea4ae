/*
 * Runs ServiceDatabase once without a usable database and once against a real Firebird file, and
 * checks what callers get back and which rows end up in the tables. Configuration reads answer
 * through a callback: at once when there is no database, later when there is one, so the second
 * test waits in the event loop. What could not be written is looked up in the kept debug lines.
 * The second test stops the database before it reads the tables, so that rows still waiting are
 * in.
 */
#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "service/core/come_go_event.h"
#include "service/service_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::ProgramFolderFixture;

namespace {

class ServiceDatabaseTest : public ::testing::Test
{
protected:
    // Looks for a part of a line, so callers need not know the whole text around it.
    bool kept(const QString &fragment) const
    {
        for (const QString &line : kept_.lines())
            if (line.contains(fragment))
                return true;
        return false;
    }

    // Stands before log_, which is built from it and from mask_.
    KeptMessages kept_;
    SecretMask mask_;
    DebugLog log_{kept_, mask_};
};

} // namespace

TEST_F(ServiceDatabaseTest, WithoutAChosenFileThereIsNoDatabaseAndNothingIsWritten)
{
    QTemporaryDir folder;
    // Two candidates and no file named in the settings: neither may be picked. Opening for writing
    // is what creates them.
    for (const QString name : {QStringLiteral("a.fdb"), QStringLiteral("b.fdb")}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    kept_.setStoring(true);
    ServiceDatabase database(log_, folder.path(), QStringLiteral("host"));
    database.SetupDatabaseParameters(DatabaseSettings{});

    EXPECT_TRUE(database.DatabaseFile().isEmpty());
    EXPECT_EQ(database.Database(), nullptr);
    EXPECT_EQ(database.HistoryDatabase(), nullptr);
    EXPECT_FALSE(database.DatabaseOpen());

    database.AddLogging(QStringLiteral("Dienst gestartet"));
    // The arguments are device, input, mode and type: 4, 1, true, 1 shows up in the log as AID=4,
    // EID=1, Typ=1, Mode=True.
    database.LoggingSensor(4, 1, true, 1);
    EXPECT_TRUE(kept(QStringLiteral("Dienst gestartet: not written: no database")));
    EXPECT_TRUE(kept(QStringLiteral("LoggingSensor: AID=4, EID=1, Typ=1, Mode=True, ")));
    EXPECT_TRUE(kept(QStringLiteral(": not written: no database")));

    // The flag is checked right after the call with no event loop in between, so this answer has
    // to come before ReadConfiguration returns.
    bool called = false;
    database.ReadConfiguration(
        [&](std::optional<ConfigurationRows> rows, bool opened, const QString &error) {
            called = true;
            EXPECT_FALSE(rows.has_value());
            EXPECT_FALSE(opened);
            EXPECT_TRUE(error.contains(folder.path()));
        });
    EXPECT_TRUE(called);
    // Stopping and suspending without workers is no error.
    database.CloseWhenIdle();
    database.StopDatabase();
}

TEST_F(ServiceDatabaseTest, WritesLoggingAndComeGoRowsAndReadsTheConfiguration)
{
    ProgramFolderFixture folder;
    folder.addDevice(7, QStringLiteral("Riff"), 0, QString(), 0);
    ServiceDatabase database(log_, folder.path(), QStringLiteral("testhost"));
    database.SetupDatabaseParameters(folder.settings().database);
    ASSERT_NE(database.Database(), nullptr);
    ASSERT_NE(database.HistoryDatabase(), nullptr);
    EXPECT_EQ(database.DatabaseFile(), folder.databaseFile());

    // The callback writes into these two locals, so they must stay alive until it has run.
    std::optional<ConfigurationRows> read;
    bool opened = false;
    database.ReadConfiguration(
        [&](std::optional<ConfigurationRows> rows, bool open, const QString &) {
            read = std::move(rows);
            opened = open;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 15000));
    EXPECT_TRUE(opened);
    ASSERT_EQ(read->devices.size(), 1);
    EXPECT_EQ(read->devices.front().VERIDANE_ID, 7);
    EXPECT_TRUE(database.DatabaseOpen());

    database.AddLogging(QStringLiteral("Dienst gestartet"));
    // Order matters: input 2 gets an open row first, so that the offline event for the whole
    // device, logged as input 0, has something to end.
    database.LoggingSensor(7, 2, true, 1);
    database.LoggingSensor(7, 0, true, come_go::deviceOffline);
    // A device key of 0 belongs to no device: logged, never written.
    database.LoggingSensor(0, 2, true, 1);
    database.StopDatabase();

    EXPECT_TRUE(
        folder.loggingTexts().join(QLatin1Char('|')).contains(QStringLiteral("Dienst gestartet")));
    fb::Transaction tr = folder.database().begin();
    const fb::Rows rows = tr.query(QStringLiteral(
        "SELECT VERIDANE_ID, EINGANG_ID, TYP, GEHT FROM LOGGING_SENSOR ORDER BY EINGANG_ID"));
    // Three calls leave two rows, as key 0 wrote none. Sorted by input, the first is the device's
    // own with GEHT null, still open; the second is input 2 with GEHT filled, ended.
    ASSERT_EQ(rows.size(), 2);
    // The device going offline ends the input's open row and opens its own.
    EXPECT_EQ(rows.at(0).at(1).toInt(), 0);
    EXPECT_TRUE(fb::isNull(rows.at(0).at(3)));
    EXPECT_EQ(rows.at(1).at(1).toInt(), 2);
    EXPECT_FALSE(fb::isNull(rows.at(1).at(3)));
}
