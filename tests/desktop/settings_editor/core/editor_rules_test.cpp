/*
 * Checks the rules behind the settings editor's window without opening one: which buttons a
 * snapshot and a device allow, which rows may be uploaded, the request texts, the progress figure,
 * the silence timer and the window placement. Most of them are free functions fed with plain
 * values, and row() supplies a well-formed snapshot that tests then damage in one place.
 * TransferWatch is the exception, since it needs a running event loop and real time.
 */
#include "desktop/settings_editor/core/editor_rules.h"
#include "desktop/settings_editor/core/transfer_watch.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace settings_editor;

SnapshotRow row(int fwTyp, int fwVersion, int status = 0, const QString &firmware = "veridaneI V27")
{
    SnapshotRow r;
    r.veridaneId = 3;
    r.gespeichertAm = QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6, 78));
    r.firmware = firmware;
    r.fwTyp = fwTyp;
    r.fwVersion = fwVersion;
    r.status = status;
    // Type 2 has 12788 hex digits of control data and the other type 12532, each with 238 of
    // socket data. 'F' and '0' are valid hex digits, so the row passes until a test alters it.
    r.controlData = QByteArray(fwTyp == 2 ? 12788 : 12532, 'F');
    r.socketData = QByteArray(238, '0');
    return r;
}

TEST(EditorRules, ButtonsFollowSnapshotAndDevice)
{
    const DeviceLinkState online{true, true, QStringLiteral("veridaneI V27")};
    const DeviceLinkState offline{true, false, QStringLiteral("veridaneI V27")};
    // Differs by a trailing blank alone: the firmware must match exactly for an upload.
    const DeviceLinkState otherFirmware{true, true, QStringLiteral("veridaneI V27 ")};

    ButtonStates all = UpdateButtons(row(2, 27), 3, online);
    EXPECT_EQ(all, (ButtonStates{true, true, true, true, true, true, true, true}));

    // Without a snapshot there is nothing to show or send, but a device is chosen, so importing
    // and downloading one stay possible.
    const ButtonStates none = UpdateButtons(std::nullopt, 3, online);
    EXPECT_FALSE(none.layoutShown || none.edit || none.print || none.email || none.exportFile);
    EXPECT_TRUE(none.importFile);
    EXPECT_TRUE(none.download);
    EXPECT_FALSE(none.upload);

    // Type and version have to fit together: 2 with 27 and 1 with 26 are shown, while the crossed
    // pairs are not.
    EXPECT_FALSE(UpdateButtons(row(1, 27), 3, online).layoutShown);
    EXPECT_FALSE(UpdateButtons(row(2, 26), 3, online).edit);
    EXPECT_TRUE(UpdateButtons(row(1, 26), 3, online).layoutShown);

    const ButtonStates off = UpdateButtons(row(2, 27), 3, offline);
    EXPECT_FALSE(off.download || off.upload);
    EXPECT_FALSE(UpdateButtons(row(2, 27), 3, otherFirmware).upload);
    EXPECT_FALSE(UpdateButtons(row(2, 27), 3, {true, true, QString()}).upload);
    EXPECT_FALSE(UpdateButtons(row(2, 27), 3, {}).download);

    // With -1 no device is chosen, and even the import has no target.
    const ButtonStates noDevice = UpdateButtons(std::nullopt, -1, {});
    EXPECT_FALSE(noDevice.importFile || noDevice.download);
}

TEST(EditorRules, DeviceStateFromTheDeviceList)
{
    TVeridanesList<desktop::RVeridane> devices;
    desktop::RVeridane device;
    device.VeridaneID = 7;
    device.State = QStringLiteral("Online");
    device.VeridaneVersion = QStringLiteral("veridaneI V28 DE");
    devices.Add(device);
    const DeviceLinkState state = DeviceStateOf(devices, 7);
    EXPECT_TRUE(state.listed && state.online);
    EXPECT_EQ(state.firmware, QStringLiteral("veridaneI V28 DE"));
    EXPECT_FALSE(DeviceStateOf(devices, 8).listed);
}

TEST(EditorRules, UploadOfForeignRowsNeedsExactSizes)
{
    EXPECT_FALSE(UploadRefusal(row(2, 27, 0)));
    EXPECT_FALSE(UploadRefusal(row(2, 27, 1)));
    EXPECT_FALSE(UploadRefusal(row(2, 27, 2)));
    EXPECT_FALSE(UploadRefusal(row(1, 26, 100)));

    SnapshotRow shortImport = row(2, 27, 2);
    // Takes off two digits, which is one whole byte, so the text is still valid hex and the length
    // alone is wrong.
    shortImport.controlData.chop(2);
    EXPECT_TRUE(UploadRefusal(shortImport));
    SnapshotRow badSize = row(2, 28, 100);
    badSize.socketData.append("00");
    EXPECT_TRUE(UploadRefusal(badSize));
    SnapshotRow notHex = row(2, 27, 2);
    // Here the length is right and one character is not a hex digit.
    notHex.controlData[10] = 'X';
    EXPECT_TRUE(UploadRefusal(notHex));
    // The pair of type 1 and version 27 is refused even with status 0 and the size of type 1.
    EXPECT_TRUE(UploadRefusal(row(1, 27, 0)));
}

TEST(EditorRules, RequestTexts)
{
    EXPECT_EQ(DownloadConfigMessage(12), QStringLiteral("12,DownloadConfig,;"));
    EXPECT_EQ(UploadConfigMessage(12, QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6, 7))),
              QStringLiteral("12,UploadConfig,03.02.2025 04:05:06.007;"));
}

TEST(EditorRules, ProgressInPercentClamped)
{
    // The total is control plus socket data: 12788 + 238 = 13026 for type 2, so 6513 is half. For
    // type 1 it is 12532 + 238 = 12770, with 6385 as half.
    EXPECT_EQ(ProgressPercent(6513, 2, 27), 50);
    EXPECT_EQ(ProgressPercent(6385, 1, 26), 50);
    EXPECT_EQ(ProgressPercent(0, 2, 27), 0);
    EXPECT_EQ(ProgressPercent(-5, 2, 27), 0);
    EXPECT_EQ(ProgressPercent(99999, 2, 28), 100);
}

TEST(TransferWatchTest, SilenceEndsTheTransferAndSignsOfLifeDelayIt)
{
    TransferWatch watch(std::chrono::milliseconds(200));
    QSignalSpy silent(&watch, &TransferWatch::silent);
    watch.poke(); // not running: nothing starts
    EXPECT_FALSE(watch.isRunning());

    watch.start();
    EXPECT_TRUE(watch.isRunning());
    // Returns as soon as the signal comes; the long limit just gives a slow machine room.
    EXPECT_TRUE(silent.wait(10000));
    EXPECT_FALSE(watch.isRunning());

    watch.start();
    watch.finish();
    // Waits twice the watch's limit, so a timer that finish() failed to stop would have fired by
    // now and raised the count to 2.
    QTest::qWait(400);
    EXPECT_EQ(silent.count(), 1);
}

} // namespace

#include "desktop/settings_editor/core/window_placement.h"

namespace {

TEST(WindowPlacement, ShrunkToASmallerScreen)
{
    const QRect screen(0, 0, 1280, 800);
    EXPECT_EQ(settings_editor::FitToScreen({100, 50, 1000, 700}, screen, false),
              QRect(100, 50, 1000, 700));
    // Too wide: the width is cut from 1900 to 1280 and the left edge moves to 0, while the
    // vertical values stay. The next case does the same for the height, and its left edge stays at
    // 300.
    EXPECT_EQ(settings_editor::FitToScreen({300, 50, 1900, 700}, screen, false),
              QRect(0, 50, 1280, 700));
    EXPECT_EQ(settings_editor::FitToScreen({300, 200, 1000, 1100}, screen, false),
              QRect(300, 0, 1000, 800));
    // With the last argument true the rectangle comes back unchanged, although it is larger than
    // the screen.
    EXPECT_EQ(settings_editor::FitToScreen({300, 200, 1900, 1100}, screen, true),
              QRect(300, 200, 1900, 1100));
}

// A kept place comes back as it was stored; none, or one without size, is no place.
TEST(WindowPlacement, KeptPlaceComesBackAsStored)
{
    using settings_editor::WindowPlace;
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("places.ini")), QSettings::IniFormat);
    const QString group = QStringLiteral("dlgVeridaneProperties");
    EXPECT_EQ(settings_editor::ReadWindowPlace(settings, group), std::nullopt);
    for (const WindowPlace &place :
         {WindowPlace{{10, 20, 900, 600}, false}, WindowPlace{{-5, 0, 1900, 1100}, true}}) {
        settings_editor::WriteWindowPlace(settings, group, place);
        EXPECT_EQ(settings_editor::ReadWindowPlace(settings, group), place);
    }
    // Left by the last round of the loop, whose place has the flag set.
    EXPECT_EQ(settings.value(QStringLiteral("dlgVeridaneProperties/WindowState")).toInt(), 2);
    // Written over a valid place, so this also shows that the earlier one does not come back.
    settings_editor::WriteWindowPlace(settings, group, {{10, 20, 0, 600}, false});
    EXPECT_EQ(settings_editor::ReadWindowPlace(settings, group), std::nullopt);
}

} // namespace
