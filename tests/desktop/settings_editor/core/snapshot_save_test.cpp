/*
 * Checks the rule that decides how a save is stored, without a database. PlanSave takes the
 * focused row, the two encoded texts, the device's firmware text and the time, and returns a step
 * for the caller to carry out. The status of the focused row picks the step: 0 and 2 add a row, 1
 * changes the row in place, and 100 or null is refused.
 */
#include "desktop/settings_editor/core/snapshot_save.h"

#include <gtest/gtest.h>

namespace {

using settings_editor::PlanSave;
using settings_editor::SaveStep;
using settings_editor::SnapshotRow;

// The short data texts differ from the "AB" and "CD" that the tests pass in, so a result shows
// whether the old or the new contents were taken.
SnapshotRow storedRow(int status, int fwTyp = 2, int fwVersion = 27,
                      const QString &firmware = QStringLiteral("veridaneI V27 DE"))
{
    SnapshotRow row;
    row.veridaneId = 4;
    row.gespeichertAm = QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6));
    row.firmware = firmware;
    row.fwTyp = fwTyp;
    row.fwVersion = fwVersion;
    row.controlData = "00";
    row.socketData = "11";
    row.bemerkungen = QStringLiteral("Download vom Gerät");
    row.status = status;
    return row;
}

const QDateTime now(QDate(2025, 3, 1), QTime(9, 0));

TEST(SnapshotSave, DownloadedRowStaysAndAnEditedRowIsAdded)
{
    // Status 0 and 2 are treated alike. The remark of the new row names the time of its source
    // row, and with an empty device firmware the stored firmware is kept.
    for (int status : {0, 2}) {
        const SaveStep step = PlanSave(storedRow(status), "AB", "CD", QString(), now);
        ASSERT_EQ(step.kind, SaveStep::Kind::Insert) << status;
        EXPECT_EQ(step.row.status.toInt(), 1);
        EXPECT_EQ(step.row.gespeichertAm, now);
        EXPECT_EQ(step.row.controlData, QByteArray("AB"));
        EXPECT_EQ(step.row.socketData, QByteArray("CD"));
        EXPECT_EQ(step.row.bemerkungen,
                  QStringLiteral("Datensatz geändert: Quelldatensatz 03.02.2025 14:05:06"));
        EXPECT_EQ(step.row.fwVersion, 27);
        EXPECT_EQ(step.row.firmware, QStringLiteral("veridaneI V27 DE"));
    }
}

TEST(SnapshotSave, EditedRowChangesInPlaceUnderANewTime)
{
    const SnapshotRow focused = storedRow(1);
    // The device reports version 28 while the row says 27. A row changed in place keeps its
    // version; only an added row can move to 28.
    const SaveStep step = PlanSave(focused, "AB", "CD", QStringLiteral("veridaneI V28 DE"), now);
    ASSERT_EQ(step.kind, SaveStep::Kind::Update);
    // The time is part of the key and changes with the save, so the step must carry the old key
    // for the stored row to be found.
    EXPECT_EQ(step.oldKey, focused.key());
    EXPECT_EQ(step.row.gespeichertAm, now);
    EXPECT_EQ(step.row.bemerkungen, focused.bemerkungen);
    EXPECT_EQ(step.row.fwVersion, 27);
    EXPECT_EQ(step.row.status.toInt(), 1);
}

TEST(SnapshotSave, BadSizeOrNullStatusIsNotStored)
{
    EXPECT_EQ(PlanSave(storedRow(100), "AB", "CD", QString(), now).kind, SaveStep::Kind::Refused);
    SnapshotRow nullStatus = storedRow(0);
    // A null QVariant converts to 0, which is the status of a download, so null has to be told
    // apart before the number is read.
    nullStatus.status = QVariant();
    const SaveStep step = PlanSave(nullStatus, "AB", "CD", QString(), now);
    EXPECT_EQ(step.kind, SaveStep::Kind::Refused);
    EXPECT_FALSE(step.message.isEmpty());
}

// One stored type and version, the firmware text the device reports, and the version and text
// expected in the planned row.
struct FirmwareCase
{
    int fwTyp;
    int fwVersion;
    const char *deviceFirmware;
    int expectedVersion;
    const char *expectedFirmware;
};

TEST(SnapshotSave, Version28RuleOnlyFromStored27AndADevice28)
{
    // Only the first case changes anything: type 2, stored 27, device 28. A row already at 28
    // keeps its stored text, and type 1 with version 26 stays as it is although its device reports
    // V28. The stored text is "veridaneI V27 DE" throughout, hence the expected texts.
    const FirmwareCase cases[] = {
        {2, 27, "veridaneI V28 DE", 28, "veridaneI V28 DE"},
        {2, 27, "veridaneI V27 DE", 27, "veridaneI V27 DE"},
        {2, 27, "", 27, "veridaneI V27 DE"},
        // "28" only in the family part is no version 28.
        {2, 27, "28veridaneI V27 DE", 27, "veridaneI V27 DE"},
        {2, 28, "veridaneI V28 DE", 28, "veridaneI V27 DE"},
        {1, 26, "veridane V28 DE", 26, "veridaneI V27 DE"},
    };
    for (const FirmwareCase &c : cases) {
        // Status 0 makes each case an added row, the kind of save that may raise the version.
        const SaveStep step = PlanSave(storedRow(0, c.fwTyp, c.fwVersion), "AB", "CD",
                                       QString::fromLatin1(c.deviceFirmware), now);
        EXPECT_EQ(step.row.fwVersion, c.expectedVersion) << c.deviceFirmware;
        EXPECT_EQ(step.row.firmware, QString::fromLatin1(c.expectedFirmware)) << c.deviceFirmware;
    }
}

TEST(SnapshotSave, FirmwareVersionOfText)
{
    EXPECT_EQ(settings_editor::FirmwareVersionOfText(QStringLiteral("veridaneI V28 EN")), 28);
    EXPECT_EQ(settings_editor::FirmwareVersionOfText(QStringLiteral("veridane V26 DE")), 26);
    // With both numbers in the version part 28 wins, and a text without a version gives 0.
    EXPECT_EQ(settings_editor::FirmwareVersionOfText(QStringLiteral("veridaneI V27/28")), 28);
    EXPECT_EQ(settings_editor::FirmwareVersionOfText(QStringLiteral("veridaneI")), 0);
}

} // namespace
