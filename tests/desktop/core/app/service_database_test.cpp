/*
 * Checks which live data a desktop may show when its folder holds several databases. The first
 * tests decide whether the opened file is the one the service works on, and what the user reads
 * when it is not. The later ones sort the text messages: those about a device can be dropped from
 * a batch, and commands to a device can be told from other commands. Files are real but empty, so
 * names alone drive the decision.
 */
#include "desktop/core/app/live_scope.h"
#include "desktop/core/app/service_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates an empty file; the QFile destructor closes it. A failed ASSERT in a helper ends the
// helper and marks the test as failed, but the calling test goes on.
void touch(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Which file of a folder the desktop may show with the service's live state.
TEST(ServiceDatabaseTest, OnlyTheServicesOwnFileCarriesItsLiveState)
{
    struct Case
    {
        const char *what;
        QStringList files;
        // Name relative to the folder; when empty, the choice depends on the files found there.
        QString configured;
        QString desktopFile;
        bool isService;
    };
    // With one file in the folder the names are not compared: "Alt.fdb" is there, "VeriDane.FDB"
    // is asked for, and the answer is still true. With two files the name Veridane.FDB decides, in
    // upper or lower case, unless a configured name overrides it.
    const QList<Case> cases{
        {"the one file", {"Veridane.FDB"}, {}, "Veridane.FDB", true},
        {"one file of another name", {"Alt.fdb"}, {}, "VeriDane.FDB", true},
        {"the service's beside an archive",
         {"Veridane.FDB", "Archiv.fdb"},
         {},
         "Veridane.FDB",
         true},
        {"an archive beside the service's",
         {"Veridane.FDB", "Archiv.fdb"},
         {},
         "Archiv.fdb",
         false},
        {"the service's in another case", {"VERIDANE.fdb", "Archiv.fdb"}, {}, "VERIDANE.fdb", true},
        {"the configured file", {"Veridane.FDB", "Archiv.fdb"}, "Archiv.fdb", "Archiv.fdb", true},
        {"beside the configured file",
         {"Veridane.FDB", "Archiv.fdb"},
         "Archiv.fdb",
         "Veridane.FDB",
         false},
        // The service opens none and sends no device: nothing to keep apart.
        {"no file the service opens", {"A.fdb", "B.fdb"}, {}, "A.fdb", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since leftovers of the previous one would change the number
        // of files.
        QTemporaryDir dir;
        for (const QString &name : c.files)
            touch(dir.filePath(name));
        EXPECT_EQ(desktop::isServiceDatabase(dir.path(), c.configured, dir.filePath(c.desktopFile)),
                  c.isService);
    }
}

TEST(ServiceDatabaseTest, TheNoticeNamesBothFiles)
{
    const QString text = desktop::notServiceDatabaseText(QStringLiteral("/v/Archiv.fdb"),
                                                         QStringLiteral("/v/Veridane.FDB"));
    EXPECT_TRUE(text.contains(QStringLiteral("/v/Archiv.fdb")));
    EXPECT_TRUE(text.contains(QStringLiteral("/v/Veridane.FDB")));
    EXPECT_TRUE(text.contains(QStringLiteral("Live-Werte und Gerätebefehle")));
}

TEST(LiveScopeTest, DeviceMessagesAreThoseWithAPosition)
{
    // The number before the first comma decides: 0, 12 and 3 are positions and go, -1 stays. An
    // empty message or one starting with "x" has no position and is kept too, in the old order.
    const QStringList batch{QStringLiteral("0,Update,State,Online"),
                            QStringLiteral("12,Update,Memory,5"),
                            QStringLiteral("-1,ShowMessage,Fertig"),
                            QStringLiteral("-1,OpenFile,/x/Riff.xlsx"),
                            QStringLiteral("3,ShowMessageError,Zeitüberschreitung"),
                            QString(),
                            QStringLiteral("x,Update,State,Online")};
    EXPECT_EQ(desktop::withoutDeviceMessages(batch),
              (QStringList{QStringLiteral("-1,ShowMessage,Fertig"),
                           QStringLiteral("-1,OpenFile,/x/Riff.xlsx"), QString(),
                           QStringLiteral("x,Update,State,Online")}));
}

TEST(LiveScopeTest, DeviceCommandsAreKnownByTheirWord)
{
    // The leading number does not matter here: StartDownload counts with 0 as well as with -1.
    for (const char *command :
         {"0,StartDownload,;", "-1,StartDownload,;", "2,ClearMemory;", "-1,ClearMemory;",
          "1,StartDownloadToFile,a.xlsx;", "7,DownloadConfig,;",
          "7,UploadConfig,18.12.2026 10:00:00.000;", "0,ClearData,;"}) {
        EXPECT_TRUE(desktop::isDeviceCommand(QString::fromUtf8(command))) << command;
    }
    // ClearMemo is the beginning of ClearMemory, and SaveMemo carries "ClearMemory.txt" as its
    // argument. Both would be taken for device commands if the word were searched as a prefix or
    // anywhere in the text.
    for (const char *command :
         {"-1,CheckProperty,;", "-1,ClearProperty,;", "-1,ClearMemo;", "-1,SwitchLanguage,EN;",
          "-1,SaveMemo,ClearMemory.txt;", "-1,StoreMsgToMemo,1;"}) {
        EXPECT_FALSE(desktop::isDeviceCommand(QString::fromUtf8(command))) << command;
    }
}

} // namespace
