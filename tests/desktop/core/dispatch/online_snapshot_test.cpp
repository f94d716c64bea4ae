/*
 * Applies a snapshot message, one list of fields with the full state of a device, to a stored
 * device. The fields are taken in a fixed order, and an empty optional reports that all were read.
 * Empty fields keep what is stored, and an unreadable time merely empties the stamp. An unreadable
 * level or memory, or a list that is too short, ends the reading there: earlier fields stay
 * applied and later ones stay as they were.
 */
#include "desktop/core/dispatch/online_snapshot.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

// "<position>,Update,Online," and the 37 values of a device that is online.
QStringList snapshot()
{
    // Three leading fields and 37 values make 40. Index 3 is the time, 4 the state, 5 the version,
    // 6 to 13 the values, 14 to 21 the alarm levels, 22 to 29 the warning levels, 30 the alarm
    // text, 31 the memory and 32 to 39 the statuses. The tests below replace fields by these
    // indexes.
    QStringList fields{"0", "Update", "Online", "01.02.2024 10:11:12", "Online", "V27I 2.1"};
    for (int i = 1; i <= 8; ++i) {
        fields << QStringLiteral("%1.5").arg(i); // values
    }
    for (int i = 1; i <= 8; ++i) {
        // The loop counts inputs from 1, so this raises the alarm of the device's Inputs[1].
        fields << (i == 2 ? "1" : "0"); // alarm levels
    }
    for (int i = 1; i <= 8; ++i) {
        fields << (i == 3 ? "1" : "0"); // warning levels
    }
    fields << "Alarm"
           << "37";
    fields << "+"
           << "-"
           << "*"
           << "_"
           << "x"
           << " "
           << "+"
           << "+"; // status characters
    return fields;
}

// The state before a snapshot arrives. Levels start as the integer 0, whereas a snapshot stores
// them as floating numbers, and the status "x" is one that a snapshot never leaves as text.
RVeridane loaded()
{
    RVeridane device;
    device.State = QStringLiteral("Offline");
    device.AlarmWarnung = QStringLiteral("OK");
    for (RInputs &input : device.Inputs) {
        input.Alarm = 0;
        input.Warnung = 0;
        input.Status = QStringLiteral("x");
    }
    return device;
}

TEST(OnlineSnapshot, FillsTheWholeDevice)
{
    RVeridane device = loaded();
    EXPECT_EQ(ApplyOnlineSnapshot(device, snapshot()), std::nullopt);
    EXPECT_EQ(device.State, Variant("Online"));
    EXPECT_EQ(device.TimeStamp, Variant(QDateTime(QDate(2024, 2, 1), QTime(10, 11, 12))));
    EXPECT_EQ(device.VeridaneVersion, Variant("V27I 2.1"));
    EXPECT_EQ(device.Inputs[0].Value, Variant(1.5));
    EXPECT_EQ(device.Inputs[7].Value, Variant(8.5));
    EXPECT_EQ(device.Inputs[1].Alarm, Variant(1.0)); // floating here
    EXPECT_EQ(device.Inputs[2].Warnung, Variant(1.0));
    EXPECT_EQ(device.AlarmWarnung, Variant("Alarm"));
    EXPECT_EQ(device.Memory, Variant(37));
    // Plus, minus and star are kept; the underscore, the "x" and the blank sent for inputs 4 to 6
    // all end up as a blank.
    const QStringList shown{"+", "-", "*", " ", " ", " ", "+", "+"};
    for (int i = 0; i < InputCount; ++i) {
        EXPECT_EQ(device.Inputs[i].Status, Variant(shown[i])) << "input " << i + 1;
    }
}

TEST(OnlineSnapshot, MidnightComesAsTheDateAlone)
{
    RVeridane device = loaded();
    QStringList fields = snapshot();
    fields[3] = "01.02.2024";
    ApplyOnlineSnapshot(device, fields);
    EXPECT_EQ(device.TimeStamp, Variant(QDateTime(QDate(2024, 2, 1), QTime(0, 0))));
}

TEST(OnlineSnapshot, NoTimeAndUnreadableTimeLeaveTheStampEmpty)
{
    for (const QString time : {"30.12.1899", "+-", "01.02.2024 25:00:00"}) {
        RVeridane device = loaded();
        // Set beforehand, so an empty stamp afterwards shows that the old time was removed and not
        // merely left unset.
        device.TimeStamp = QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3));
        QStringList fields = snapshot();
        fields[3] = time;
        EXPECT_EQ(ApplyOnlineSnapshot(device, fields), std::nullopt);
        EXPECT_TRUE(device.TimeStamp.isEmpty()) << time.toStdString();
        EXPECT_EQ(device.Inputs[0].Value, Variant(1.5));
    }
}

TEST(OnlineSnapshot, DeviceNotOnlineHasNoStampAndBlankStatusesBeforeTheFields)
{
    RVeridane device = loaded();
    QStringList fields = snapshot();
    fields[4] = "Offline";
    // These are the eight status fields. Left empty they store nothing, so the blanks checked
    // below come from the device not being online.
    for (int field = 32; field < 40; ++field) {
        fields[field] = QString(); // empty: keeps what step 2 set
    }
    ApplyOnlineSnapshot(device, fields);
    EXPECT_EQ(device.State, Variant("Offline"));
    // The time field still holds a readable time, but a device that is not online gets no stamp.
    EXPECT_TRUE(device.TimeStamp.isEmpty());
    for (const RInputs &input : device.Inputs) {
        EXPECT_EQ(input.Status, Variant(" "));
    }
}

TEST(OnlineSnapshot, EmptyFieldsKeepTheStoredValues)
{
    RVeridane device = loaded();
    device.Inputs[4].Value = 3.25;
    device.Memory = 12;
    QStringList fields = snapshot();
    // Value fields begin at index 6, so this empties the value of Inputs[4].
    fields[6 + 4] = QString();
    fields[30] = QString();
    fields[31] = QString();
    ApplyOnlineSnapshot(device, fields);
    EXPECT_EQ(device.Inputs[4].Value, Variant(3.25));
    EXPECT_EQ(device.AlarmWarnung, Variant("OK"));
    EXPECT_EQ(device.Memory, Variant(12));
}

TEST(OnlineSnapshot, TextValuesStayText)
{
    RVeridane device = loaded();
    QStringList fields = snapshot();
    fields[6] = "---";
    ApplyOnlineSnapshot(device, fields);
    EXPECT_EQ(device.Inputs[0].Value, Variant("---"));
}

TEST(OnlineSnapshot, UnreadableAlarmLevelEndsTheSnapshotThere)
{
    RVeridane device = loaded();
    QStringList fields = snapshot();
    // Alarm levels begin at index 14, so index 16 belongs to Inputs[2]. The values come earlier
    // and are all applied, as are the first two alarm levels.
    fields[14 + 2] = "ja"; // alarm level of input 3
    EXPECT_TRUE(ApplyOnlineSnapshot(device, fields).has_value());
    for (int i = 0; i < InputCount; ++i) {
        EXPECT_EQ(device.Inputs[i].Value, Variant(i + 1.5)) << "values of all inputs";
    }
    EXPECT_EQ(device.Inputs[0].Alarm, Variant(0.0));
    EXPECT_EQ(device.Inputs[1].Alarm, Variant(1.0));
    EXPECT_EQ(device.Inputs[2].Alarm, Variant(0)); // untouched, nothing after it
    EXPECT_EQ(device.Inputs[2].Warnung, Variant(0));
    EXPECT_EQ(device.AlarmWarnung, Variant("OK"));
    EXPECT_TRUE(device.Memory.isEmpty());
}

TEST(OnlineSnapshot, MissingFieldsEndTheSnapshotWhereTheyBegin)
{
    RVeridane device = loaded();
    // Keeps indexes 0 to 19. The last one, 19, is 14 + 5 and so the alarm level of Inputs[5];
    // Inputs[6] is the first to go without.
    const QStringList fields = snapshot().first(20); // up to the alarm of input 6
    EXPECT_TRUE(ApplyOnlineSnapshot(device, fields).has_value());
    EXPECT_EQ(device.State, Variant("Online"));
    EXPECT_EQ(device.Inputs[7].Value, Variant(8.5));
    EXPECT_EQ(device.Inputs[5].Alarm, Variant(0.0));
    EXPECT_EQ(device.Inputs[6].Alarm, Variant(0));
    EXPECT_EQ(device.Inputs[0].Warnung, Variant(0));
}

TEST(OnlineSnapshot, UnreadableMemoryEndsBeforeTheStatuses)
{
    RVeridane device = loaded();
    QStringList fields = snapshot();
    // The alarm text at index 30 has been applied by then, while the statuses from index 32 on are
    // not reached and keep their old "x".
    fields[31] = "viel";
    EXPECT_TRUE(ApplyOnlineSnapshot(device, fields).has_value());
    EXPECT_EQ(device.AlarmWarnung, Variant("Alarm"));
    EXPECT_EQ(device.Inputs[0].Status, Variant("x"));
}

} // namespace
