/*
 * Runs database backup and restore through the main window's own actions and checks the data, the
 * messages and the handling of the service around them. The hooks set by prepare() replace the
 * file choosers, the service status, the progress display and the end of the program; they read
 * and write the fixture's members, so a test steers a run by changing a member and looks at the
 * others afterwards. The window has to be started before the hooks can be set, and the hooks have
 * to be set before an action is triggered.
 */
#include "desktop/ui/main_actions.h"
#include "desktop_window_fixture.h"
#include "program_folder_fixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using desktop_testing::DesktopWindow;

class DatabaseUpkeepTest : public ::testing::Test
{
protected:
    DatabaseUpkeepTest()
    {
        // This single device is the baseline: deviceCount() gives 1 until a test adds another.
        folder.addDevice(1, QStringLiteral("Becken"), 0, QStringLiteral("127.0.0.1"), 1);
        // The user's own folder: the database server cannot reach it.
        QFile::setPermissions(userDir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Each call opens a connection of its own, so the count shows what is committed at that moment
    // and does not depend on the window's connection, which matters once a restore has replaced
    // the data.
    int deviceCount()
    {
        fb::Database database(folder.database().params());
        fb::Transaction tr = database.begin();
        return tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM VERIDANE")).toInt();
    }

    // Call it only after a successful start(), which creates the window that main() dereferences.
    // The lambdas capture the fixture and read its members when called, so a test may still change
    // serviceStatus later.
    void prepare(DesktopWindow &desktop)
    {
        desktop::TMainActionHooks &hooks = desktop.main().actions().hooks();
        hooks.serviceStatus = [this] {
            return serviceStatus;
        };
        hooks.chooseBackupToSave = [this](QWidget *) {
            return backupFile;
        };
        hooks.chooseBackupToRestore = [this](QWidget *) {
            return backupFile;
        };
        // Counting the request instead of ending anything lets the test go on and look at the
        // database after the restore.
        hooks.endProgram = [this] {
            ++programEnds;
        };
        hooks.showProgress = [this](const QString &text) {
            progress << text;
        };
    }

    // Starts the window with the test's hooks and backs the database up.
    void startAndBackUp(DesktopWindow &desktop)
    {
        ASSERT_TRUE(desktop.start());
        prepare(desktop);
        desktop.main().actions().aclDatabaseBackup()->trigger();
        ASSERT_TRUE(desktop.dialogs->errors.isEmpty())
            << desktop.dialogs->errors.join("; ").toStdString();
    }

    // Writes 300 * 1024 = 307200 equal bytes, which is no valid backup. The file is closed when
    // the local QFile goes out of scope, so the content is complete before a restore reads it.
    bool writeCorruptBackup()
    {
        QFile bad(backupFile);
        return bad.open(QIODevice::WriteOnly) && bad.write(QByteArray(300 * 1024, 'x')) > 0;
    }

    testing_support::ProgramFolderFixture folder;
    QTemporaryDir userDir;
    // Has to stay below userDir: members are initialised in the order of their declaration, and
    // this one asks userDir for its path.
    QString backupFile = userDir.filePath("Veridane_20261217_1030.fbk");
    int serviceStatus = 1; // stopped
    int programEnds = 0;
    QStringList progress;
};

} // namespace

TEST_F(DatabaseUpkeepTest, BackupAndRestoreRoundTripTheData)
{
    DesktopWindow desktop(folder.path());
    // A failed ASSERT inside the helper only leaves the helper; this wrapper makes the test stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(startAndBackUp(desktop));
    EXPECT_EQ(desktop.dialogs->informations.value(0),
              "Das Backup " + backupFile + " wurde erfolgreich erstellt.");
    EXPECT_GT(QFileInfo(backupFile).size(), 0);
    // Compares the last two progress texts only, whatever came before them: with five entries
    // mid(3) gives the fourth and the fifth. The closing empty text must follow "Fertig".
    EXPECT_EQ(progress.mid(progress.size() - 2), (QStringList{"Fertig", ""}));

    // Added after the backup, so it is missing from the backup file. The count goes from 1 to 2
    // here and must be 1 again after the restore, which shows that the data really came from the
    // backup.
    folder.addDevice(9, QStringLiteral("Nach dem Backup"), 0, QStringLiteral("127.0.0.1"), 9);
    EXPECT_EQ(deviceCount(), 2);

    desktop.main().actions().aclDatabaseRestore()->trigger();
    ASSERT_TRUE(desktop.dialogs->errors.isEmpty())
        << desktop.dialogs->errors.join("; ").toStdString();
    EXPECT_EQ(desktop.dialogs->informations.value(1),
              "Die Datenbank (Backup: " + backupFile +
                  ") wurde erfolgreich wiederhergestellt. Sie müssen das Programm neustarten!");
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(deviceCount(), 1);
    // The restore must not leave this file behind in the program folder.
    EXPECT_FALSE(QFile::exists(folder.filePath("Veridane.restore.FDB")));
}

TEST_F(DatabaseUpkeepTest, ACorruptBackupOrARunningServiceLeavesTheDatabase)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    prepare(desktop);
    ASSERT_TRUE(writeCorruptBackup());
    desktop.main().actions().aclDatabaseRestore()->trigger();
    EXPECT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_TRUE(desktop.dialogs->informations.isEmpty());
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(deviceCount(), 1);

    serviceStatus = 4; // running, and no service control to stop it
    desktop.main().actions().aclDatabaseRestore()->trigger();
    // The recorder keeps the error of the first attempt, so the refusal because of the running
    // service is the second entry.
    ASSERT_EQ(desktop.dialogs->errors.size(), 2);
    EXPECT_EQ(desktop.dialogs->errors[1], "Der Veridane-Dienst wurde nicht beendet! Deshalb kann "
                                          "die Datenbank nicht wiederhergestellt werden!");
    EXPECT_EQ(deviceCount(), 1);
}

// A failed restore leaves the database as it was; the service that was stopped for it must not
// stay stopped, or nobody watches the animals until the next start of the program.
TEST_F(DatabaseUpkeepTest, AFailedRestoreStartsTheServiceItStoppedAgainAndSaysSo)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    prepare(desktop);
    ASSERT_TRUE(writeCorruptBackup());
    QStringList tasks;
    desktop::TMainActionHooks &hooks = desktop.main().actions().hooks();
    hooks.stopService = [&] {
        tasks << "stop";
        serviceStatus = 1;
        return 0;
    };
    // Captured by reference, so a later assignment changes what the next start returns; 0 counts
    // as success.
    int startCode = 0;
    hooks.startService = [&] {
        tasks << "start";
        serviceStatus = 4;
        return startCode;
    };

    serviceStatus = 4;
    desktop.main().actions().aclDatabaseRestore()->trigger();
    EXPECT_EQ(tasks, (QStringList{"stop", "start"}));
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_TRUE(
        desktop.dialogs->errors[0].endsWith("\n\nDer Veridane-Dienst wurde wieder gestartet."))
        << desktop.dialogs->errors[0].toStdString();
    EXPECT_EQ(serviceStatus, 4);
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(deviceCount(), 1);

    // A start that fails is said too.
    startCode = 1223;
    desktop.main().actions().aclDatabaseRestore()->trigger();
    ASSERT_EQ(desktop.dialogs->errors.size(), 2);
    EXPECT_TRUE(desktop.dialogs->errors[1].contains(
        "Der Veridane-Dienst konnte nicht wieder gestartet werden: "));

    // A service that was stopped already stays stopped.
    tasks.clear();
    serviceStatus = 1;
    desktop.main().actions().aclDatabaseRestore()->trigger();
    EXPECT_TRUE(tasks.isEmpty());
    ASSERT_EQ(desktop.dialogs->errors.size(), 3);
    EXPECT_FALSE(desktop.dialogs->errors[2].contains("Veridane-Dienst"));
}

// The program ends after a restore; the service it stopped for the restore must run again
// before that, or nobody watches the animals until the program is started again.
TEST_F(DatabaseUpkeepTest, ASuccessfulRestoreStartsTheServiceAgainBeforeTheProgramEnds)
{
    DesktopWindow desktop(folder.path());
    ASSERT_NO_FATAL_FAILURE(startAndBackUp(desktop));
    QStringList steps;
    desktop::TMainActionHooks &hooks = desktop.main().actions().hooks();
    hooks.stopService = [&] {
        steps << "stop";
        serviceStatus = 1;
        return 0;
    };
    hooks.startService = [&] {
        steps << "start";
        serviceStatus = 4;
        return 0;
    };
    // Replaces the counter set by prepare(), so that the end of the program lands in the same list
    // as the service steps and their order can be compared.
    hooks.endProgram = [&] {
        steps << "end";
    };
    // Set only now, because the backup above ran with the service stopped.
    serviceStatus = 4;
    desktop.main().actions().aclDatabaseRestore()->trigger();
    ASSERT_TRUE(desktop.dialogs->errors.isEmpty())
        << desktop.dialogs->errors.join("; ").toStdString();
    EXPECT_EQ(steps, (QStringList{"stop", "start", "end"}));
    EXPECT_TRUE(desktop.dialogs->informations.last().endsWith(
        "\n\nDer Veridane-Dienst wurde wieder gestartet."))
        << desktop.dialogs->informations.last().toStdString();
}
