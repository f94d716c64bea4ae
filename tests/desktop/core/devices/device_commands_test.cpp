/*
 * Pins the exact texts of the device commands, the outcome each command reports to the window, and
 * the menus built from the device list. The text builders are checked first, then LinkMessenger,
 * which traces a text and passes it on or refuses it. The command functions run against
 * RecordingMessenger, whose two switches make a send fail in different ways. The menu tests need
 * no messenger, because buildDeviceMenus works from a plain list of position, name and type.
 */
#include "desktop/core/devices/device_commands.h"
#include "desktop/core/devices/device_menus.h"
#include "desktop/core/devices/device_texts.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

// A messenger that records what went out.
class RecordingMessenger : public ServiceMessenger
{
public:
    bool active = true;
    // With `active` true and this false, the link is up but the text is turned down, which is the
    // second way a send can fail.
    bool accepts = true;
    QStringList sent;

    bool linkActive() const override { return active; }
    bool SendMessage(const QString &TxtMsg) override
    {
        if (!active || !accepts)
            return false;
        // Only accepted texts are recorded, so an unchanged size of `sent` shows that a command
        // put nothing on the link.
        sent << TxtMsg;
        return true;
    }
};

} // namespace

TEST(DeviceCommandTexts, ClientCommands)
{
    EXPECT_EQ(switchLanguageMessage("EN"), "-1,SwitchLanguage,EN;");
    EXPECT_EQ(switchLanguageMessage("DE"), "-1,SwitchLanguage,DE;");
    EXPECT_EQ(storeMsgToMemoMessage(true), "-1,StoreMsgToMemo,1;");
    EXPECT_EQ(storeMsgToMemoMessage(false), "-1,StoreMsgToMemo,0;");
    EXPECT_EQ(clearMemoMessage(), "-1,ClearMemo;");
    // Some commands without an argument keep a comma before the semicolon and others, such as
    // ClearMemo, have none. The comparison is exact, so neither form may be changed into the
    // other.
    EXPECT_EQ(checkPropertyMessage(), "-1,CheckProperty,;");
    EXPECT_EQ(changePropertiesMessage(), "-1,ChangeProperties,;");
    EXPECT_EQ(clearPropertyMessage(), "-1,ClearProperty,;");
    // The first field is the list position of the device, and -1 addresses all devices.
    EXPECT_EQ(startDownloadMessage(3), "3,StartDownload,;");
    EXPECT_EQ(startDownloadMessage(-1), "-1,StartDownload,;");
    EXPECT_EQ(clearMemoryMessage(0), "0,ClearMemory;");
    EXPECT_EQ(clearMemoryMessage(-1), "-1,ClearMemory;");
    EXPECT_EQ(downloadConfigMessage(12), "12,DownloadConfig,;");
    // The time is written day first and the milliseconds are padded to three digits, so 45 ms
    // becomes 045.
    EXPECT_EQ(uploadConfigMessage(12, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45))),
              "12,UploadConfig,05.03.2024 07:08:09.045;");
    EXPECT_EQ(saveMemoMessage("/tmp/debug.txt"), "-1,SaveMemo,/tmp/debug.txt;");
    EXPECT_EQ(startDownloadToFileMessage(2, "/home/u/Becken 1.xlsx"),
              "2,StartDownloadToFile,/home/u/Becken 1.xlsx;");
}

TEST(DeviceCommandTexts, FileNamesThatWouldBreakTheMessageAreRefused)
{
    // A comma separates fields and a semicolon ends a message. With the last name the text would
    // end in ";0,ClearMemory;", a complete second command for the device at position 0.
    for (const char *name : {"a;b.xlsx", "a,b.xlsx", ";", ",", "x.xlsx;0,ClearMemory"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fileNameFitsMessage(name));
        // A refused name gives no text at all, not a shortened or escaped one, so a caller has to
        // test the result before sending it.
        EXPECT_FALSE(saveMemoMessage(name));
        EXPECT_FALSE(startDownloadToFileMessage(0, name));
    }
    EXPECT_TRUE(fileNameFitsMessage("Wasserwerte März.xlsx"));
}

TEST(DeviceCommandTexts, MessageByteLimitCountsUtf8Bytes)
{
    // The largest text that fits has 999 bytes; 1000 is already too long.
    EXPECT_TRUE(fitsMessageLink(QString(999, 'a')));
    EXPECT_FALSE(fitsMessageLink(QString(1000, 'a')));
    EXPECT_FALSE(fitsMessageLink(QString(500, QChar(0xe4)))); // 1000 bytes as UTF-8
    // 499 characters of two bytes each plus one of a single byte make 999 bytes, so this fits
    // although 500 of the two-byte characters do not.
    EXPECT_TRUE(fitsMessageLink(QString(499, QChar(0xe4)) + 'a'));
    EXPECT_TRUE(fitsMessageLink(""));
}

TEST(LinkMessenger, TracesAndSendsOrRefuses)
{
    QStringList debug;
    QStringList link;
    bool active = true;
    // The lambdas capture by reference, so changing `active` further down changes what this same
    // messenger sees.
    LinkMessenger messenger([&] { return active; },
                            [&](const QString &text) {
                                link << text;
                                return true;
                            },
                            [&](const QString &line) { debug << line; });

    EXPECT_TRUE(messenger.SendMessage("0,StartDownload,;"));
    EXPECT_EQ(link, QStringList{"0,StartDownload,;"});
    EXPECT_EQ(debug, QStringList{"Send to Service, 0,StartDownload,;"});

    debug.clear();
    // The prefix has 12 bytes, the name 990 and the semicolon 1, which gives the 1003 bytes
    // expected in the trace.
    const QString tooLong = QStringLiteral("-1,SaveMemo,") + QString(990, 'x') + ';';
    EXPECT_FALSE(messenger.SendMessage(tooLong));
    // The link still holds only the first text, so the long one was stopped before the send
    // callback ran.
    EXPECT_EQ(link.size(), 1);
    ASSERT_EQ(debug.size(), 2);
    EXPECT_TRUE(debug[1].contains("1003 bytes")) << debug[1].toStdString();

    active = false;
    EXPECT_FALSE(messenger.linkActive());
    EXPECT_FALSE(messenger.SendMessage("-1,CheckProperty,;"));
    EXPECT_EQ(link.size(), 1);
}

TEST(LinkMessenger, ReportsTheClientsRefusal)
{
    // The trace callback is left empty here, so the messenger has to work without one. The link is
    // up, which leaves the send callback's false as the only cause of the failure.
    LinkMessenger messenger([] { return true; }, [](const QString &) { return false; }, {});
    EXPECT_FALSE(messenger.SendMessage("-1,ClearMemo;"));
}

TEST(DeviceCommands, ClearMemorySendsOrWarns)
{
    RecordingMessenger messenger;
    const DeviceCommandOutcome sent = clearMemory(messenger, 2);
    EXPECT_TRUE(sent.sent);
    EXPECT_TRUE(sent.warning.isEmpty());
    EXPECT_FALSE(sent.disableDownloadMenus);
    EXPECT_EQ(messenger.sent, QStringList{"2,ClearMemory;"});

    // From here the same messenger is down. The size of 1 checked below is the earlier text for
    // device 2, so the second command added nothing.
    messenger.active = false;
    const DeviceCommandOutcome down = clearMemory(messenger, -1);
    EXPECT_FALSE(down.sent);
    EXPECT_EQ(down.warning, DeviceTexts::clearMemoryServiceDown());
    EXPECT_EQ(messenger.sent.size(), 1);
}

TEST(DeviceCommands, DownloadDisablesTheMenus)
{
    RecordingMessenger messenger;
    const DeviceCommandOutcome all = startDownload(messenger, -1);
    EXPECT_TRUE(all.sent);
    EXPECT_TRUE(all.disableDownloadMenus);
    EXPECT_TRUE(all.warning.isEmpty());
    // A plain download names no card to focus; only startDownloadToFile sets this position.
    EXPECT_FALSE(all.cardFocusPosition);
    EXPECT_EQ(messenger.sent, QStringList{"-1,StartDownload,;"});
    EXPECT_TRUE(startDownload(messenger, 1).sent);
    EXPECT_EQ(messenger.sent.last(), "1,StartDownload,;");
}

TEST(DeviceCommands, FailedDownloadLeavesTheMenusEnabled)
{
    RecordingMessenger messenger;
    // The first round fails because the link is down, the second because the text is refused on a
    // live link. Both must give the same warning and leave the menus usable, since no download has
    // begun.
    for (bool active : {false, true}) {
        messenger.active = active;
        messenger.accepts = false; // down, or the client refused the text
        const DeviceCommandOutcome outcome = startDownload(messenger, 0);
        EXPECT_FALSE(outcome.sent);
        EXPECT_FALSE(outcome.disableDownloadMenus);
        EXPECT_EQ(outcome.warning, DeviceTexts::downloadServiceDown());
    }
}

TEST(DeviceCommands, DownloadToFileFocusesTheCardOrRefusesTheName)
{
    RecordingMessenger messenger;
    const DeviceCommandOutcome sent = startDownloadToFile(messenger, 3, "/data/Becken.xlsx");
    EXPECT_TRUE(sent.sent);
    EXPECT_TRUE(sent.disableDownloadMenus);
    EXPECT_EQ(sent.cardFocusPosition, 3);
    EXPECT_EQ(messenger.sent, QStringList{"3,StartDownloadToFile,/data/Becken.xlsx;"});

    // The link is still up here, so the comma in the name is the only reason for the refusal. The
    // warning therefore names the file instead of reporting the service as down.
    const DeviceCommandOutcome refused = startDownloadToFile(messenger, 3, "/data/a,b.xlsx");
    EXPECT_FALSE(refused.sent);
    EXPECT_FALSE(refused.disableDownloadMenus);
    EXPECT_EQ(refused.warning, DeviceTexts::fileNameRefused("/data/a,b.xlsx"));
    EXPECT_EQ(messenger.sent.size(), 1);

    messenger.active = false;
    const DeviceCommandOutcome down = startDownloadToFile(messenger, 3, "/data/Becken.xlsx");
    EXPECT_EQ(down.warning, DeviceTexts::downloadServiceDown());
    EXPECT_FALSE(down.cardFocusPosition);
}

TEST(DeviceMenus, NoDevice)
{
    // The clear and download menus hold their entry for all devices even with an empty list, only
    // hidden. The download-to-file menu has no such entry and stays empty.
    const DeviceMenus menus = buildDeviceMenus({});
    ASSERT_EQ(menus.clearMemory.size(), 1);
    ASSERT_EQ(menus.downloadData.size(), 1);
    EXPECT_TRUE(menus.downloadToFile.isEmpty());
    EXPECT_FALSE(menus.clearMemory[0].visible);
    EXPECT_FALSE(menus.downloadData[0].visible);
    EXPECT_EQ(menus.clearMemory[0].name, "smiClearMemory_All");
    EXPECT_EQ(menus.downloadData[0].name, "smiDownloadData_All");
}

TEST(DeviceMenus, SensorUnitsGetNoEntries)
{
    // The third value is the device type. Type 0 gets menu entries and type 1 gets none, so one
    // controller remains and the entry for all devices stays hidden.
    const DeviceMenus menus = buildDeviceMenus({{0, "Becken", 0}, {1, "Klima", 1}});
    ASSERT_EQ(menus.downloadToFile.size(), 1);
    ASSERT_EQ(menus.clearMemory.size(), 2);
    ASSERT_EQ(menus.downloadData.size(), 2);
    EXPECT_FALSE(menus.clearMemory[0].visible);
    EXPECT_FALSE(menus.downloadData[0].visible);
    EXPECT_EQ(menus.downloadToFile[0],
              (DeviceMenuEntry{DeviceMenu::DownloadToFile, "smiDownloadToFile_0", "Becken", 0}));
    EXPECT_EQ(menus.clearMemory[1].name, "smiClearMemory_0");
    // Index 0 is the entry for all devices, so the first controller is at index 1 while its list
    // position is 0.
    EXPECT_EQ(menus.downloadData[1].position, 0);
}

TEST(DeviceMenus, TwoControllersShowTheEntryForAll)
{
    // The type 2 device in the middle gets no entry but still uses up position 1. The second
    // controller therefore keeps position 2, and its entry is named smiDownloadData_2, not _1.
    const DeviceMenus menus =
        buildDeviceMenus({{0, "Becken", 0}, {1, "Ozon", 2}, {2, "Teich & Bach", 0}});
    ASSERT_EQ(menus.downloadData.size(), 3);
    const DeviceMenuEntry &all = menus.downloadData[0];
    EXPECT_TRUE(all.visible);
    EXPECT_TRUE(all.forAllDevices());
    EXPECT_TRUE(all.ctrlDShortcut);
    EXPECT_EQ(all.caption, DeviceTexts::allDevices());
    EXPECT_TRUE(menus.clearMemory[0].visible);
    // Only the download entry carries the shortcut; the clear entry for all devices is visible
    // without it.
    EXPECT_FALSE(menus.clearMemory[0].ctrlDShortcut);
    EXPECT_EQ(menus.entries(DeviceMenu::DownloadData)[2].name, "smiDownloadData_2");
    EXPECT_EQ(menus.entries(DeviceMenu::DownloadToFile)[1].caption, "Teich & Bach");
    // Qt takes a single ampersand in an action text as the mark of a shortcut key, so it is
    // doubled for display. The caption in the menu entry keeps the plain name.
    EXPECT_EQ(menuActionText("Teich & Bach"), "Teich && Bach");
}

TEST(DeviceMenus, ClearMemoryQuestionDropsAmpersands)
{
    EXPECT_EQ(clearMemoryQuestion(-1, DeviceTexts::allDevices()),
              DeviceTexts::clearAllMemoriesQuestion());
    // Here ampersands are removed, not doubled, so "&Riff&Sump" is asked about as "RiffSump".
    const QString question = clearMemoryQuestion(2, "&Riff&Sump");
    EXPECT_TRUE(question.startsWith("Möchten sie wirklich den Speicher im Gerät RiffSump "
                                    "löschen?"))
        << question.toStdString();
}
