/*
 * Checks what the decoder puts into the tables for a given device image and socket table. A test
 * typically takes a fixture snapshot, overwrites single bytes or floats at offsets computed from
 * the block descriptions, decodes, and reads cells by row and column name. Block positions start
 * at 1 and table rows at 0, so element 2 is found in row 1; the socket table is the exception, as
 * its entry 0 is a row of its own. A cell without a value is an invalid QVariant, which the tests
 * keep apart from a stored 0.
 */
#include "desktop/settings_editor/core/value_lists.h"
#include "shared/settings_device_time.h"
#include "snapshot_fixture.h"

#include <gtest/gtest.h>
#include <limits>

namespace settings_editor_test {
namespace {

// Reads the literal as UTF-8, which the umlaut in the name of the unassigned socket needs.
QString c(const char *name)
{
    return QString::fromUtf8(name);
}

TEST(SnapshotDecoder, FillsEveryTableWithOneRowPerElement)
{
    const SnapshotTables tables = Snapshot(21).decode();
    EXPECT_EQ(tables.system.rowCount(), 1);
    for (const auto &sensor : tables.sensors) {
        EXPECT_EQ(sensor.rowCount(), 4);
    }
    EXPECT_EQ(tables.current.rowCount(), 16);
    EXPECT_EQ(tables.dayNight.rowCount(), 16);
    EXPECT_EQ(tables.moon.rowCount(), 16);
    EXPECT_EQ(tables.feedingPause.rowCount(), 16);
    EXPECT_EQ(tables.lightFunction.rowCount(), 24);
    // One row for each point of each function, 24 * 12 = 288, with the 12 points of a function in
    // consecutive rows.
    EXPECT_EQ(tables.lightPoints.rowCount(), 24 * 12);
    EXPECT_EQ(tables.timer.rowCount(), 32);
    EXPECT_EQ(tables.interval.rowCount(), 32);
    // Sixteen sockets plus entry 0, the unassigned one.
    EXPECT_EQ(tables.sockets.rowCount(), 17);
    // The last row has index 31 but carries number 32, since the numbering column counts from 1.
    EXPECT_EQ(tables.timer.value(31, c("Vorgang")).toInt(), 32);
    EXPECT_EQ(tables.timer.value(31, c("Bezeichnung")).toString(), c("L105.32"));
    EXPECT_EQ(tables.sensors[2].value(1, c("Bezeichnung")).toString(), c("L3.2"));
    EXPECT_EQ(tables.remarks.value(3), c("L3.0"));
    EXPECT_EQ(tables.remarks.value(settings_editor::GroupIntervall), c("L106.0"));
    EXPECT_FALSE(tables.current.hasEdits());
}

TEST(SnapshotDecoder, ShowsTimesAsFractionsOfADayAndSocketPercentages)
{
    Snapshot snapshot(22);
    const int timer = *RegelDataBlocks::ZeitschaltUhr.at(2);
    // The device stores seconds since midnight: 21600 / 86400 = 0.25.
    snapshot.image.setSingle(timer + rZeitschaltUhr::Beginn, 21600);
    snapshot.image.setByte(timer + rZeitschaltUhr::Wochentag, 8);
    // The percentages belong to the socket entry and not to the row that shows them. That is why
    // these two writes turn up in the sensor table and in the current table alike.
    snapshot.sockets.setByte(*tDosen::EntryOffset(3) + rDosen::ValueOn, 66);
    snapshot.sockets.setByte(*tDosen::EntryOffset(3) + rDosen::ValueOff, 11);
    const SnapshotTables tables = snapshot.decode();

    EXPECT_DOUBLE_EQ(tables.timer.value(1, c("Beginn")).toDouble(), 0.25);
    EXPECT_EQ(settings_editor::lists::ItemText(tables.timer.column(c("Wochentag")).items,
                                               tables.timer.value(1, c("Wochentag")).toInt()),
              c("Sonntag"));
    // Sensor 1 process 2 switches socket 3 in the fixture.
    EXPECT_EQ(tables.sensors[0].value(1, c("Dose")).toInt(), 3);
    EXPECT_EQ(tables.sensors[0].value(1, c("Ein_Proz")).toInt(), 66);
    EXPECT_EQ(tables.sensors[0].value(1, c("Aus_Proz")).toInt(), 11);
    // Current simulation 3 has its ebb pump on socket 3.
    EXPECT_EQ(tables.current.value(2, c("Ein_Ebbe_Proz")).toInt(), 66);
}

// Socket 0 is not treated as missing: the row still shows the percentage held by entry 0. That
// entry begins at offset 0, so ValueOn alone is its full offset.
TEST(SnapshotDecoder, SocketZeroShowsTheUnassignedEntry)
{
    Snapshot snapshot(23);
    snapshot.image.setByte(
        *RegelDataBlocks::StroemungsSimulation.at(1) + rStroemungsSimulation::Dose_Ebbe, 0);
    snapshot.sockets.setByte(rDosen::ValueOn, 42);
    EXPECT_EQ(snapshot.decode().current.value(0, c("Ein_Ebbe_Proz")).toInt(), 42);
}

// Decoding never stops half-way: a bad value empties its own cells only.
TEST(SnapshotDecoder, OutOfRangeValuesLeaveOnlyTheirCellsEmpty)
{
    Snapshot snapshot(24);
    // There is no socket 40, so the row has no entry from which to take percentages and both cells
    // stay invalid. The number itself remains in the image.
    snapshot.image.setByte(*RegelDataBlocks::WerteRegelungAt(1, 1) + rWerteRegelung::Dose, 40);
    // A kind the lists do not know gives an empty kind text, and the column caption falls back to
    // the plain "Sommer Tag" without wording or unit of a kind.
    snapshot.image.setByte(*RegelDataBlocks::WerteRegelungAt(2, 1) + rWerteRegelung::Sensorart, 9);
    snapshot.image.setSingle(rSystemEinstellungen::Datum, std::numeric_limits<float>::quiet_NaN());
    const SnapshotTables tables = snapshot.decode();

    EXPECT_FALSE(tables.sensors[0].value(0, c("Ein_Proz")).isValid());
    EXPECT_FALSE(tables.sensors[0].value(0, c("Aus_Proz")).isValid());
    EXPECT_TRUE(
        settings_editor::lists::ItemText(tables.sensors[0].column(c("Dose")).items, 40).isEmpty());
    EXPECT_FALSE(tables.system.value(0, c("DatumZeit")).isValid());
    EXPECT_TRUE(tables.sensorKindTexts[1].isEmpty());
    EXPECT_EQ(tables.sensors[1].column(c("Sommer_Tag")).caption, c("Sommer Tag"));
    // Everything after the bad values is still there.
    EXPECT_EQ(tables.interval.rowCount(), 32);
    EXPECT_EQ(tables.sockets.rowCount(), 17);
    // And an unedited save keeps the bad bytes.
    EXPECT_EQ(snapshot.encode(tables).image, snapshot.image);
}

TEST(SnapshotDecoder, DeviceClockFromModifiedJulianDay)
{
    Snapshot snapshot(25);
    snapshot.image.setSingle(rSystemEinstellungen::Datum, 60000); // 2023-02-25
    // Seconds since midnight: 3600 * 12.5 = 45000, which is 12:30.
    snapshot.image.setSingle(rSystemEinstellungen::Uhrzeit, 3600 * 12.5f);
    snapshot.image.setCharacter(rSystemEinstellungen::TimeZone, 'A');
    const SnapshotTables tables = snapshot.decode();
    const QDateTime shown = tables.system.value(0, c("DatumZeit")).toDateTime();
    EXPECT_EQ(shown.date(), QDate(2023, 2, 25));
    EXPECT_EQ(shown.time(), QTime(12, 30));
    EXPECT_EQ(tables.system.value(0, c("TimeZone")).toString(), c("A"));
}

// Unlike the other times, this one is not divided by 86400: the stored 900 appears as 900. Making
// every column read-only goes with that, as an edit would have no day fraction to convert back.
TEST(SnapshotDecoder, FeedingPauseTimesShownAsStoredAndReadOnly)
{
    Snapshot snapshot(26);
    snapshot.image.setSingle(RegelDataBlocks::FutterpauseGE + rFutterpauseGE::DauerFutterpause,
                             900);
    const SnapshotTables tables = snapshot.decode();
    EXPECT_EQ(tables.feedingPauseControls.value(0, c("DauerFutterpause")).toDouble(), 900.0);
    for (const auto &column : tables.feedingPauseControls.columns()) {
        EXPECT_TRUE(column.readOnly) << column.name.toStdString();
    }
}

TEST(SnapshotDecoder, SocketTableFromTheSocketEntries)
{
    Snapshot snapshot(27);
    // Row and entry number agree in this table because entry 0 takes row 0, so entry 16 is row 16.
    const int entry = *tDosen::EntryOffset(16);
    snapshot.sockets.setByte(entry + rDosen::DosenType, 2);
    snapshot.sockets.setByte(entry + rDosen::ConnectedTo, 19);
    snapshot.sockets.setByte(entry + rDosen::CurValue, 73);
    const SnapshotTables tables = snapshot.decode();
    EXPECT_EQ(tables.sockets.value(16, c("Dosentyp")).toInt(), 2);
    EXPECT_EQ(tables.sockets.value(16, c("Regeltyp")).toInt(), 19);
    EXPECT_EQ(tables.sockets.value(16, c("CurrentValue")).toInt(), 73);
    EXPECT_EQ(tables.sockets.value(0, c("Name")).toString(), c("Nicht ausgewählt"));
    // The unassigned entry has a name but no type, and its cell is invalid rather than 0.
    EXPECT_FALSE(tables.sockets.value(0, c("Dosentyp")).isValid());
}

// The version decides whether the column is visible: 27 shows it and 28 hides it. The V26 case
// also needs fwTyp 1 for its context to describe such a device.
TEST(SnapshotDecoder, OxygenDisplayHiddenFromFirmware28)
{
    EXPECT_TRUE(Snapshot(28, 27).decode().system.column(c("AnzSauerstoff")).visible);
    EXPECT_FALSE(Snapshot(28, 28).decode().system.column(c("AnzSauerstoff")).visible);
    Snapshot v26(28, 26);
    v26.context.fwTyp = 1;
    EXPECT_TRUE(v26.decode().system.column(c("AnzSauerstoff")).visible);
}

// The delay and the second limits exclude each other. The field a firmware does not have is left
// invalid, so it cannot be mistaken for a stored 0.
TEST(SnapshotDecoder, AlarmDelayOrSecondLimitsByFirmware)
{
    const SnapshotTables v27 = Snapshot(29, 27).decode();
    EXPECT_TRUE(v27.sensors[0].value(0, c("Alarm_nach")).isValid());
    EXPECT_FALSE(v27.sensors[0].value(0, c("Alarm_Hoch_2")).isValid());
    const SnapshotTables v28 = Snapshot(29, 28).decode();
    EXPECT_FALSE(v28.sensors[0].value(0, c("Alarm_nach")).isValid());
    EXPECT_TRUE(v28.sensors[0].value(0, c("Alarm_Hoch_2")).isValid());
}

} // namespace
} // namespace settings_editor_test
