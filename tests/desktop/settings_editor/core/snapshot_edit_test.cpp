/*
 * Checks that saving an edit changes exactly the bytes that belong to the edited field. A case
 * decodes a fixture snapshot, edits the tables and encodes them against the loaded data; the
 * expected result is made separately by patching a copy of the same loaded data at a known offset.
 * Comparing whole images, and not just the one field, is what reveals stray writes. Further tests
 * cover columns that vary with the sensor kind, rows that share a socket, and values that must
 * stop the save. Table rows and the sensors array count from 0, block positions from 1.
 */
#include "shared/settings_conversion.h"
#include "shared/settings_snapshot_codec.h"
#include "snapshot_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace settings_editor_test {
namespace {

using W = rWerteRegelung;
using settings_editor::ColumnSpec;
using settings_editor::SettingsTable;

// One edit in one table and what it must do to the loaded image and socket table; every
// other byte has to stay as loaded.
struct EditCase
{
    const char *name;
    int fwVersion;
    std::function<void(SnapshotTables &)> edit;
    std::function<void(rRegelDataV27I &, tDosen &)> expect;
};

// Byte offset of a process of a sensor input, both counted from 1, so sensors[2] with row 1
// corresponds to process(3, 2). The lookup is dereferenced unchecked; pass only positions that
// exist.
int process(int s, int p)
{
    return *RegelDataBlocks::WerteRegelungAt(s, p);
}
int socketEntry(int entry)
{
    return *tDosen::EntryOffset(entry);
}
QString c(const char *name)
{
    return QString::fromLatin1(name);
}

// The edit is given as the user sees it and the expectation as the device stores it. Day fractions
// therefore appear as seconds on the second side, and numbers are picked that a Single holds
// exactly, such as 13.25, so that bytes can be compared.
const EditCase editCases[] = {
    {"SystemByte", 27, [](auto &t) { t.system.setValue(0, c("ProgStufe"), 1); },
     [](auto &image, auto &) {
         image.setByte(rSystemEinstellungen::ProgStufe, 1);
     }},
    {"SystemTime", 27, [](auto &t) { t.system.setValue(0, c("SpeicherIntervall"), 0.5); },
     [](auto &image, auto &) {
         // Half a day: 0.5 * 86400 = 43200 seconds.
         image.setSingle(rSystemEinstellungen::SpeicherIntervall, 43200);
     }},
    {"SystemFloat", 27, [](auto &t) { t.system.setValue(0, c("Laengengrad"), 13.25); },
     [](auto &image, auto &) {
         image.setSingle(rSystemEinstellungen::Laengengrad, 13.25f);
     }},
    {"SystemTimeZone", 27, [](auto &t) { t.system.setValue(0, c("TimeZone"), c("B")); },
     [](auto &image, auto &) {
         image.setCharacter(rSystemEinstellungen::TimeZone, 'B');
     }},
    {"SensorSetPoint", 27, [](auto &t) { t.sensors[2].setValue(1, c("Sommer_Tag"), 7.25); },
     [](auto &image, auto &) {
         image.setSingle(process(3, 2) + W::Sommer_Tag, 7.25f);
     }},
    {"SensorAlarmLow", 27, [](auto &t) { t.sensors[7].setValue(3, c("Alarm_Tief"), -4.5); },
     [](auto &image, auto &) {
         image.setSingle(process(8, 4) + W::Alarm_Tief, -4.5f);
     }},
    {"SensorRegelart", 27, [](auto &t) { t.sensors[0].setValue(0, c("Regelart"), 2); },
     [](auto &image, auto &) {
         image.setByte(process(1, 1) + W::Regelart, 2);
     }},
    {"SensorHysteresis", 27, [](auto &t) { t.sensors[4].setValue(2, c("Hysterese"), 0.5); },
     [](auto &image, auto &) {
         // The hysteresis is not part of the process element but has its own place in the V27I
         // image, which is why it is addressed without process().
         image.setSingle(*rRegelDataV27I::SchalthystereseAt(5, 3), 0.5f);
     }},
    {"SensorAlarmDelayBefore28", 27,
     [](auto &t) { t.sensors[1].setValue(0, c("Alarm_nach"), 0.25); },
     [](auto &image, auto &) {
         // 0.25 * 86400 = 21600 seconds.
         image.setSingle(process(2, 1) + W::Alarm_Nach, 21600);
     }},
    {"SensorSecondLimitsFrom28", 28,
     [](auto &t) {
         // These columns have a field behind them from firmware 28 on, so the case needs its own
         // fwVersion and is skipped in the V26 run.
         t.sensors[1].setValue(0, c("Alarm_Tief_2"), 3.5);
         t.sensors[1].setValue(0, c("Alarm_Hoch_2"), 9.5);
     },
     [](auto &image, auto &) {
         image.setSingle(process(2, 1) + W::Alarm_Tief_2, 3.5f);
         image.setSingle(process(2, 1) + W::Alarm_Hoch_2, 9.5f);
     }},
    {"SensorSocketAndPercent", 27,
     [](auto &t) {
         // Both cells of one row change together. The percentage must land on entry 9, the newly
         // chosen socket, and the entry of the socket chosen before must stay as loaded.
         t.sensors[5].setValue(0, c("Dose"), 9);
         t.sensors[5].setValue(0, c("Ein_Proz"), 80);
     },
     [](auto &image, auto &sockets) {
         image.setByte(process(6, 1) + W::Dose, 9);
         sockets.setByte(socketEntry(9) + rDosen::ValueOn, 80);
     }},
    {"SensorOffPercent", 27, [](auto &t) { t.sensors[0].setValue(1, c("Aus_Proz"), 15); },
     [](auto &, auto &sockets) {
         // Sensor 1 process 2 switches socket 3 in the fixture, so the edit goes to that socket
         // entry and the image stays untouched.
         sockets.setByte(socketEntry(3) + rDosen::ValueOff, 15);
     }},
    {"CurrentTimeAndSocket", 27,
     [](auto &t) {
         t.current.setValue(4, c("Wellendauer"), 0.125);
         t.current.setValue(4, c("Dose_Flut"), 12);
     },
     [](auto &image, auto &) {
         const int element = *RegelDataBlocks::StroemungsSimulation.at(5);
         image.setSingle(element + rStroemungsSimulation::Wellendauer, 10800);
         image.setByte(element + rStroemungsSimulation::Dose_Flut, 12);
     }},
    {"CurrentEbbPercent", 27, [](auto &t) { t.current.setValue(6, c("Ein_Ebbe_Proz"), 40); },
     [](auto &, auto &sockets) {
         // Row 6 is simulation 7, whose ebb pump is on socket 7 in the fixture. Here too the
         // percentage is kept with the socket and not in the simulation.
         sockets.setByte(socketEntry(7) + rDosen::ValueOn, 40);
     }},
    {"DayNight", 27, [](auto &t) { t.dayNight.setValue(15, c("Sonnenuntergang_Ende"), 0.75); },
     [](auto &image, auto &) {
         // 0.75 * 86400 = 64800 seconds, in the last of the 16 elements.
         image.setSingle(*RegelDataBlocks::LichtSimulation.at(16) +
                             rLichtSimulation::Sonnenuntergang_Ende,
                         64800);
     }},
    {"Moon", 27, [](auto &t) { t.moon.setValue(0, c("Helligkeit"), 60); },
     [](auto &image, auto &) {
         image.setByte(*RegelDataBlocks::MondSimulation.at(1) + rMondSimulation::Helligkeit, 60);
     }},
    {"FeedingPause", 27, [](auto &t) { t.feedingPause.setValue(9, c("Aus_Proz"), 33); },
     [](auto &image, auto &) {
         // A feeding pause has its own percentage byte in the image, unlike the sensor rows, whose
         // percentages live in the socket table. Light points, timers and intervals also store
         // theirs in the image.
         image.setByte(*RegelDataBlocks::Futterpause.at(10) + rFutterpause::Aus_Proz, 33);
     }},
    {"FeedingPauseControlsAreNeverSaved", 27,
     [](auto &t) { t.feedingPauseControls.setValue(0, c("AktivInaktiv"), 1); },
     [](auto &, auto &) {
     }},
    {"LightFunction", 27, [](auto &t) { t.lightFunction.setValue(23, c("Wochentag"), 5); },
     [](auto &image, auto &) {
         image.setByte(*RegelDataBlocks::Lichtfunktion.at(24) + rLichtfunktion::Wochentag, 5);
     }},
    {"LightPointOfFunction24", 27,
     [](auto &t) {
         const int row = 23 * 12 + 11; // function 24, point 12
         // Rows run through all points of a function before the next begins, so this is row 23 *
         // 12 + 11 = 287, the last one.
         t.lightPoints.setValue(row, c("Startzeit"), 0.5);
         t.lightPoints.setValue(row, c("Ein_Proz"), 90);
     },
     [](auto &image, auto &) {
         const int element = *RegelDataBlocks::Lichtfunktion.at(24);
         image.setSingle(element + *rLichtfunktion::Startzeit.at(12), 43200);
         image.setByte(element + *rLichtfunktion::Ein_Proz.at(12), 90);
     }},
    {"Timer", 27,
     [](auto &t) {
         t.timer.setValue(31, c("Ende"), 0.5);
         t.timer.setValue(31, c("Aus_Proz"), 5);
     },
     [](auto &image, auto &) {
         const int element = *RegelDataBlocks::ZeitschaltUhr.at(32);
         image.setSingle(element + rZeitschaltUhr::Ende, 43200);
         image.setByte(element + rZeitschaltUhr::Aus_Proz, 5);
     }},
    {"Interval", 27,
     [](auto &t) {
         t.interval.setValue(2, c("Zufall_Aus"), 0.0625);
         t.interval.setValue(2, c("Ein_Proz"), 70);
     },
     [](auto &image, auto &) {
         const int element = *RegelDataBlocks::IntervallSteuerung.at(3);
         // 0.0625 * 86400 = 5400 seconds.
         image.setSingle(element + rIntervallSteuerung::Zufall_Aus, 5400);
         image.setByte(element + rIntervallSteuerung::Ein_Proz, 70);
     }},
};

class SnapshotEdit : public ::testing::TestWithParam<EditCase>
{
protected:
    // The case's edit on the decoded snapshot, saved; and the bytes it should have given.
    struct Outcome
    {
        settings_editor::EncodeResult result;
        rRegelDataV27I expectedImage;
        tDosen expectedSockets;
    };
    // The expected data starts as a copy of the loaded image and sockets, and the case then
    // patches the copies. The snapshot itself stays unchanged, so both sides begin from the same
    // bytes.
    static Outcome edited(const EditCase &editCase, const Snapshot &snapshot)
    {
        SnapshotTables tables = snapshot.decode();
        editCase.edit(tables);
        Outcome outcome{snapshot.encode(tables), snapshot.image, snapshot.sockets};
        editCase.expect(outcome.expectedImage, outcome.expectedSockets);
        return outcome;
    }
};

TEST_P(SnapshotEdit, ChangesExactlyTheBytesOfItsField)
{
    const EditCase &editCase = GetParam();
    const Snapshot snapshot(11, editCase.fwVersion);
    const Outcome outcome = edited(editCase, snapshot);
    const settings_editor::EncodeResult &result = outcome.result;
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Comparing a list of offsets with an empty one makes a failure print the positions that
    // differ, where a plain comparison of images would just say that they do.
    EXPECT_EQ(differingOffsets(result.image, outcome.expectedImage), std::vector<int>{});
    EXPECT_EQ(differingOffsets(result.sockets, outcome.expectedSockets), std::vector<int>{});
}

// The name fields become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tables, SnapshotEdit, ::testing::ValuesIn(editCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same edits on a V26 snapshot, apart from the fields that layout does not have (the
// switching hysteresis, the second alarm limits of firmware 28): the V26 text changes exactly
// in the bytes of the field.
TEST_P(SnapshotEdit, ChangesExactlyTheBytesOfItsFieldInAV26Snapshot)
{
    const EditCase &editCase = GetParam();
    // The version test drops the case written for firmware 28. The hysteresis case is marked 27
    // like the others and has to be excluded by name.
    if (editCase.fwVersion != 27 || std::string(editCase.name) == "SensorHysteresis") {
        GTEST_SKIP() << "not in the V26 layout";
    }
    Snapshot snapshot(11);
    snapshot.context.isV27I = false;
    snapshot.context.fwTyp = 1;
    snapshot.context.fwVersion = 26;
    // Sending the fixture through the V26 text and back first removes what that layout cannot
    // hold. Without this step the loaded image could contain values that are lost on saving, and
    // they would show up as differences the edit did not cause.
    const QByteArray stored = EncodeControlData(snapshot.image, SettingsLayout::V26);
    snapshot.image = DecodeControlData(stored, SettingsLayout::V26);
    const Outcome outcome = edited(editCase, snapshot);
    const settings_editor::EncodeResult &result = outcome.result;
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // The result takes the same way through the V26 text as a real save, and both sides are then
    // compared in V26 form, so the offsets reported are those of the V26 image.
    const rRegelDataV26 saved = ConvertV27IToV26(DecodeControlData(
        EncodeControlData(result.image, SettingsLayout::V26), SettingsLayout::V26));
    EXPECT_EQ(differingOffsets(saved, ConvertV27IToV26(outcome.expectedImage)), std::vector<int>{});
    EXPECT_EQ(differingOffsets(result.sockets, outcome.expectedSockets), std::vector<int>{});
}

// One sensor input of each kind: the decoded columns carry the kind's caption, unit and range,
// and an edit of a column the kind shows changes exactly the bytes of its field.
struct KindEditCase
{
    const char *name;
    int kind;
    int fwVersion;
    const char *column;
    QVariant value;
    const char *caption;
    std::optional<double> min;
    std::optional<double> max;
    int field;    // offset in the process element; -1: the switching hysteresis of the process
    float stored; // the Single the edit stores there
};

// Real offsets are never negative, so -1 can mark the one field that lies outside the process
// element.
constexpr int hysteresis = -1;

// The stored value differs from the typed one only for the level sensor, whose delay of 0.25 day
// becomes 21600 seconds. That time column also has no range.
const KindEditCase kindEditCases[] = {
    {"Ph", 1, 27, "Sommer_Tag", 7.25, "pH am Tag", 3, 13, W::Sommer_Tag, 7.25f},
    {"Temperature", 2, 27, "Sommer_Nacht", 24.5, "Sommer Nacht [°C]", 0, 50, W::Sommer_Nacht,
     24.5f},
    {"Redox", 3, 27, "Alarm_Hoch", 450, "oberer Alarm [mV]", -300, 600, W::Alarm_Hoch, 450.0f},
    {"SaltWater", 4, 27, "Hysterese", 1.5, "Hysterese [mS]", 0.2, 10, hysteresis, 1.5f},
    {"FreshWater", 5, 27, "Alarm_Tief", 150, "unterer Alarm [μS]", 0, 999, W::Alarm_Tief, 150.0f},
    {"Oxygen28", 6, 28, "Alarm_Hoch_2", 8.5, "oberer Alarm [mg/l]", 0, 100, W::Alarm_Hoch_2, 8.5f},
    {"Level", 7, 27, "Alarm_nach", 0.25, "Alarm nach", std::nullopt, std::nullopt, W::Alarm_Nach,
     21600.0f},
    {"Pressure", 8, 27, "Sommer_Tag", 120, "Druck [mbar]", 0, 150, W::Sommer_Tag, 120.0f},
};

class SnapshotEditByKind : public ::testing::TestWithParam<KindEditCase>
{};

TEST_P(SnapshotEditByKind, ColumnsOfTheKindAndAnEditOfOne)
{
    const KindEditCase &kindCase = GetParam();
    const int s = kindCase.kind; // input s carries kind s
    Snapshot snapshot(21, kindCase.fwVersion);
    // The kind is written to process 1 of the input, while the edit below goes to row 1, which is
    // process 2. The columns belong to the whole table of an input, so the caption and range
    // checked here apply to its other rows too.
    snapshot.image.setByte(process(s, 1) + W::Sensorart, static_cast<quint8>(kindCase.kind));
    // The captions, units and ranges in the cases are stated for these four display settings at 0.
    // Setting them here keeps the expectations independent of the fixture's own values.
    for (int field : {rSystemEinstellungen::AnzTemp, rSystemEinstellungen::AnzRedox,
                      rSystemEinstellungen::AnzLeitwert, rSystemEinstellungen::AnzSauerstoff}) {
        snapshot.image.setByte(field, 0);
    }
    SnapshotTables tables = snapshot.decode();
    SettingsTable &table = tables.sensors[static_cast<std::size_t>(s - 1)];
    const ColumnSpec &column = table.column(c(kindCase.column));
    EXPECT_TRUE(column.visible);
    // Captions contain the degree and micro signs and are read as UTF-8; c() in this file reads
    // Latin-1, which is enough for the plain column names.
    EXPECT_EQ(column.caption, QString::fromUtf8(kindCase.caption));
    EXPECT_EQ(column.min, kindCase.min);
    EXPECT_EQ(column.max, kindCase.max);

    ASSERT_TRUE(table.setValue(1, c(kindCase.column), kindCase.value));
    rRegelDataV27I expected = snapshot.image;
    // Row 1 is process 2 in both branches. The hysteresis offset is already complete, whereas the
    // other fields are relative to the start of the process element.
    expected.setSingle(kindCase.field == hysteresis ? *rRegelDataV27I::SchalthystereseAt(s, 2)
                                                    : process(s, 2) + kindCase.field,
                       kindCase.stored);
    const settings_editor::EncodeResult result = snapshot.encode(tables);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(differingOffsets(result.image, expected), std::vector<int>{});
    EXPECT_EQ(differingOffsets(result.sockets, snapshot.sockets), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, SnapshotEditByKind, ::testing::ValuesIn(kindEditCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A level sensor keeps its maximum sensor's socket in the place-of-use byte.
TEST(SnapshotEditSensors, LevelSensorStoresSensorMaxAtPlaceOfUse)
{
    Snapshot snapshot(12);
    // Kind 7 is the level sensor. It is set on process 1 of input 4, while the edit is made in row
    // 2 and so must appear in process 3.
    snapshot.image.setByte(process(4, 1) + W::Sensorart, 7);
    SnapshotTables tables = snapshot.decode();
    tables.sensors[3].setValue(2, c("Sensor_Max"), 14);
    const auto result = snapshot.encode(tables);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.image.byte(process(4, 3) + W::Anwendungsort), 14);
}

// With isV27I off, the hysteresis cell reads 0 whatever the image holds. An edit of it is dropped,
// and the loaded bytes survive; a 0 or the typed 1.5 must not reach the image.
TEST(SnapshotEditSensors, V26SnapshotDropsHysteresisEdits)
{
    Snapshot snapshot(13);
    snapshot.context.isV27I = false;
    SnapshotTables tables = snapshot.decode();
    EXPECT_EQ(tables.sensors[0].value(0, c("Hysterese")).toDouble(), 0.0);
    tables.sensors[0].setValue(0, c("Hysterese"), 1.5);
    EXPECT_EQ(snapshot.encode(tables).image, snapshot.image);
}

// An edited percentage wins over an unedited row that names the same socket, whatever the order.
TEST(SnapshotEditSensors, EditedPercentIsNotOverwrittenByAnotherRowOfTheSameSocket)
{
    Snapshot snapshot(14);
    for (int s : {1, 2}) {
        // Process 1 of inputs 1 and 2 now share socket 6, so two rows show the same percentage
        // byte. After the edit the second row still holds the old number, and writing it back
        // would undo the 55.
        snapshot.image.setByte(process(s, 1) + W::Dose, 6);
    }
    SnapshotTables tables = snapshot.decode();
    tables.sensors[0].setValue(0, c("Ein_Proz"), 55);
    const auto result = snapshot.encode(tables);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.sockets.byte(socketEntry(6) + rDosen::ValueOn), 55);
}

// An edit after which encoding must fail. The results of setValue are ignored, as the refusal is
// expected from the encoder.
struct RefusedCase
{
    const char *name;
    std::function<void(SnapshotTables &)> edit;
};

const RefusedCase refusedCases[] = {
    {"ByteAbove255",
     [](auto &t) {
         // 256 is the first value that does not fit; cut down to a byte it would become 0.
         t.timer.setValue(0, c("Regelart"), 256);
     }},
    {"NegativeByte",
     [](auto &t) {
         // Stored as an unsigned byte, -1 would turn into 255.
         t.moon.setValue(0, c("Helligkeit"), -1);
     }},
    {"SocketAbove16",
     [](auto &t) {
         // 17 fits into a byte, but the last socket is 16, so a check of the byte range alone
         // would let it through.
         t.dayNight.setValue(0, c("Dose"), 17);
     }},
    {"EmptyTimeZone",
     [](auto &t) {
         t.system.setValue(0, c("TimeZone"), QString());
     }},
    {"SystemValueCleared",
     [](auto &t) {
         // An invalid QVariant converts to 0, so a cleared cell has to be recognised before
         // conversion or it would be saved as a real 0.
         t.system.setValue(0, c("AnzTemp"), QVariant());
     }},
    {"RowOutsideItsBlock",
     [](auto &t) {
         // The interval block has 32 elements, so number 33 names none of them. The second edit
         // gives the row an ordinary field to save, for which no place exists.
         t.interval.setValue(0, c("Vorgang"), 33);
         t.interval.setValue(0, c("Regelart"), 1);
     }},
};

class SnapshotEditRefused : public ::testing::TestWithParam<RefusedCase>
{};

TEST_P(SnapshotEditRefused, StopsTheSaveAndKeepsTheLoadedBytes)
{
    const Snapshot snapshot(15);
    SnapshotTables tables = snapshot.decode();
    // This edit alone would succeed. It shows that a refusal is all or nothing: the returned image
    // must not contain it either.
    tables.system.setValue(0, c("AnzRedox"), 1); // a valid edit before the bad one
    GetParam().edit(tables);
    const auto result = snapshot.encode(tables);
    EXPECT_FALSE(result.ok());
    // Even on failure the result carries complete data, namely the loaded image and sockets, not a
    // partly written copy.
    EXPECT_EQ(result.image, snapshot.image);
    EXPECT_EQ(result.sockets, snapshot.sockets);
}

INSTANTIATE_TEST_SUITE_P(Values, SnapshotEditRefused, ::testing::ValuesIn(refusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace settings_editor_test
