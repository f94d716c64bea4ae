// The main window over a database file that is not the service's: an archive copy beside it.

#include "db/connection_settings.h"
#include "db/schema.h"
#include "desktop/core/app/database_login.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop_window_fixture.h"
#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "tests/desktop/core/link/framed_peer.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using desktop_testing::DesktopWindow;

// "<position>,Update,Online," and the 37 values of a device that is online.
QString onlineSnapshot(int position, const QString &firmware)
{
    QStringList fields{QString::number(position), QStringLiteral("Update"),
                       QStringLiteral("Online"),  QStringLiteral("18.12.2026 10:11:12"),
                       QStringLiteral("Online"),  firmware};
    for (int i = 1; i <= 8; ++i)
        fields << QStringLiteral("2%1.5").arg(i);
    for (int i = 0; i < 16; ++i)
        fields << QStringLiteral("0");
    fields << QStringLiteral("OK") << QStringLiteral("37");
    for (int i = 0; i < 8; ++i)
        fields << QStringLiteral("_");
    return fields.join(u',') + u';';
}

// The texts the desktop sent within the time, keep-alives left out.
QStringList sentWithin(FramedPeer &peer, std::chrono::milliseconds time)
{
    QStringList sent;
    const QDeadlineTimer deadline(time);
    while (!deadline.hasExpired()) {
        const std::optional<QByteArray> frame =
            peer.readFrame(std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
        if (!frame)
            break;
        if (!frame->isEmpty())
            sent << QString::fromUtf8(*frame);
    }
    return sent;
}

class ArchiveDatabaseTest : public ::testing::Test
{
protected:
    ArchiveDatabaseTest()
    {
        // The service's database: two live devices.
        folder.addDevice(1, QStringLiteral("Riff"), 0, QStringLiteral("127.0.0.1"), 1);
        folder.addDevice(2, QStringLiteral("Teich"), 0, QStringLiteral("127.0.0.1"), 2);
        // An archive beside it: two other devices under the same keys, no links.
        archive = std::make_unique<fb::Database>(
            db::createDatabase(db::connectionParams(folder.settings().database, archiveFile())));
        fb::Transaction tr = archive->begin();
        for (const auto &[id, name] : {std::pair{1, "Archiv Riff"}, {2, "Archiv Teich"}})
            tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, "
                                      "COMPORT, IP_ADRESSE, PORT, UPDATE_INTERVAL, GERAETE_TYP) "
                                      "VALUES (?, TRUE, ?, 0, '', 0, 0, 0)"),
                       {id, QString::fromUtf8(name)});
        tr.commit();
        folder.settings().messageLinkPort = peer.port();
        folder.saveSettings();
    }
    ~ArchiveDatabaseTest() override
    {
        try {
            archive->drop();
        } catch (const fb::Error &) {
        }
    }
    QString archiveFile() const { return folder.filePath(QStringLiteral("Archiv.fdb")); }

    // Starts the desktop on the chosen file, connected to the fake service.
    void start(DesktopWindow &desktop, const QString &file)
    {
        const QStringList offered =
            desktop::desktopDatabaseFile(folder.path(), QStringLiteral("VeriDane")).candidates;
        desktop.dialogs->chosenDatabase = int(offered.indexOf(file));
        ASSERT_TRUE(desktop.start());
        ASSERT_EQ(desktop.main().databaseFile(), file);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return peer.accept(std::chrono::milliseconds(0)); }, 10000));
        // The service's snapshot of its devices on connect, more news of its second device,
        // and a text for every client that tells the test the batch was applied.
        peer.sendFrame(onlineSnapshot(0, QStringLiteral("V28I Riff")) +
                       onlineSnapshot(1, QStringLiteral("V28I Teich")) +
                       QStringLiteral("1,Update,Memory,55;-1,ShowMessage,Angekommen;"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return desktop.dialogs->informations.contains(QStringLiteral("Angekommen")); },
            10000));
        sentWithin(peer, std::chrono::milliseconds(300)); // what the connect sends
    }
    // The user's device commands: "Alle Geräte" of the download menu, the second device's
    // memory, and a settings download asked for by the editor (by key).
    QStringList commandsSent(DesktopWindow &desktop)
    {
        desktop::TDeviceCommandMenus &menus = desktop.main().deviceMenus();
        for (const char *name : {"smiDownloadData_All", "smiClearMemory_1"}) {
            QAction *entry = menus.entry(QString::fromUtf8(name));
            EXPECT_TRUE(entry) << name;
            if (entry)
                entry->trigger();
        }
        desktop.state().SendMessage(QStringLiteral("2,DownloadConfig,;"));
        // Only these: what the link sends by itself may come late on a loaded machine.
        static const QRegularExpression commands(
            QStringLiteral("^-?\\d+,(StartDownload|ClearMemory|DownloadConfig)[,;]"));
        return sentWithin(peer, std::chrono::milliseconds(1000)).filter(commands);
    }

    testing_support::ProgramFolderFixture folder;
    std::unique_ptr<fb::Database> archive;
    FramedPeer peer;
};

const QString notice = QStringLiteral("ist nicht die Datenbank des Veridane-Dienstes");

TEST_F(ArchiveDatabaseTest, TheServicesDatabaseShowsItsLiveDevicesAndTakesCommands)
{
    DesktopWindow desktop(folder.path());
    start(desktop, folder.databaseFile());
    const desktop::RVeridane teich = desktop.state().VeridaneList().GetVeridane(1);
    EXPECT_EQ(teich.VeridaneName.toText(), "Teich");
    EXPECT_EQ(teich.State.toText(), "Online");
    EXPECT_EQ(teich.VeridaneVersion.toText(), "V28I Teich");
    EXPECT_EQ(teich.Memory.toText(), "55");
    EXPECT_TRUE(desktop.dialogs->informations.filter(notice).isEmpty());
    EXPECT_EQ(commandsSent(desktop),
              (QStringList{QStringLiteral("-1,StartDownload,;"), QStringLiteral("1,ClearMemory;"),
                           QStringLiteral("2,DownloadConfig,;")}));
}

TEST_F(ArchiveDatabaseTest, AnArchiveShowsItsOwnDevicesWithoutTheServicesLiveState)
{
    DesktopWindow desktop(folder.path());
    start(desktop, archiveFile());
    for (const int position : {0, 1}) {
        SCOPED_TRACE(position);
        const desktop::RVeridane device = desktop.state().VeridaneList().GetVeridane(position);
        EXPECT_EQ(device.VeridaneName.toText(), position == 0 ? "Archiv Riff" : "Archiv Teich");
        EXPECT_EQ(device.State.toText(), "Offline");
        // Nothing of the service's device at that position.
        for (const Variant &live :
             {device.VeridaneVersion, device.Memory, device.TimeStamp, device.Inputs[0].Value})
            EXPECT_TRUE(live.isEmpty()) << live.toText().toStdString();
    }
    // Said once, plainly, naming both files.
    const QStringList told = desktop.dialogs->informations.filter(notice);
    EXPECT_EQ(told.size(), 1) << desktop.dialogs->informations.join(u'|').toStdString();
    EXPECT_TRUE(told.value(0).contains(archiveFile()));
    EXPECT_TRUE(told.value(0).contains(folder.databaseFile()));

    // No command reaches a device of the service in place of the one on screen.
    desktop::TDeviceCommandMenus &menus = desktop.main().deviceMenus();
    for (QMenu *menu :
         {menus.miClearMemoryMain(), menus.miDownloadDataMain(), menus.miDownloadToFileMain()})
        EXPECT_FALSE(menu->menuAction()->isEnabled()) << menu->objectName().toStdString();
    const QStringList sent = commandsSent(desktop);
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u'|').toStdString();
    EXPECT_TRUE(desktop.dialogs->warnings.isEmpty());
}

} // namespace
