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
        folder.addDevice(1, QStringLiteral("Becken"), 0, QStringLiteral("127.0.0.1"), 1);
        // The user's own folder: the database server cannot reach it.
        QFile::setPermissions(userDir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    int deviceCount()
    {
        fb::Database database(folder.database().params());
        fb::Transaction tr = database.begin();
        return tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM VERIDANE")).toInt();
    }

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
        hooks.endProgram = [this] {
            ++programEnds;
        };
        hooks.showProgress = [this](const QString &text) {
            progress << text;
        };
    }

    testing_support::ProgramFolderFixture folder;
    QTemporaryDir userDir;
    QString backupFile = userDir.filePath("Veridane_20261217_1030.fbk");
    int serviceStatus = 1; // stopped
    int programEnds = 0;
    QStringList progress;
};

} // namespace

TEST_F(DatabaseUpkeepTest, BackupAndRestoreRoundTripTheData)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    prepare(desktop);

    desktop.main().actions().aclDatabaseBackup()->trigger();
    ASSERT_TRUE(desktop.dialogs->errors.isEmpty())
        << desktop.dialogs->errors.join("; ").toStdString();
    EXPECT_EQ(desktop.dialogs->informations.value(0),
              "Das Backup " + backupFile + " wurde erfolgreich erstellt.");
    EXPECT_GT(QFileInfo(backupFile).size(), 0);
    EXPECT_EQ(progress.mid(progress.size() - 2), (QStringList{"Fertig", ""}));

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
    EXPECT_FALSE(QFile::exists(folder.filePath("Veridane.restore.FDB")));
}

TEST_F(DatabaseUpkeepTest, ACorruptBackupOrARunningServiceLeavesTheDatabase)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    prepare(desktop);
    {
        QFile bad(backupFile);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(300 * 1024, 'x'));
    }
    desktop.main().actions().aclDatabaseRestore()->trigger();
    EXPECT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_TRUE(desktop.dialogs->informations.isEmpty());
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(deviceCount(), 1);

    serviceStatus = 4; // running, and no service control to stop it
    desktop.main().actions().aclDatabaseRestore()->trigger();
    ASSERT_EQ(desktop.dialogs->errors.size(), 2);
    EXPECT_EQ(desktop.dialogs->errors[1], "Der Veridane-Dienst wurde nicht beendet! Deshalb kann "
                                          "die Datenbank nicht wiederhergestellt werden!");
    EXPECT_EQ(deviceCount(), 1);
}
