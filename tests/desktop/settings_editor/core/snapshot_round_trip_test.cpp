/*
 * Checks that decoding a snapshot into tables and encoding it again changes only what was edited.
 * Random images in each layout must come back as the same stored texts, even where a number in
 * them is NaN. The remaining tests set single cells: a new value must reach the image, and a value
 * set back to the shown one must not.
 */
#include "case_name.h"
#include "shared/settings_hex_text.h"
#include "shared/settings_snapshot_codec.h"
#include "snapshot_fixture.h"

#include <gtest/gtest.h>
#include <limits>

namespace settings_editor_test {
namespace {

struct LayoutCase
{
    SettingsLayout layout;
    int fwTyp;
    int fwVersion;
};

class SnapshotRoundTrip : public ::testing::TestWithParam<LayoutCase>
{};

// The stored texts of a downloaded snapshot come back byte for byte when nothing was edited.
TEST_P(SnapshotRoundTrip, UneditedSnapshotEncodesToTheSameTexts)
{
    const LayoutCase layoutCase = GetParam();
    for (unsigned seed : {1u, 2u, 3u, 77u}) {
        // The bytes are random over the whole stored image, whose size depends on the layout.
        // Bytes that no table shows must survive the round trip too.
        std::vector<quint8> bytes(static_cast<std::size_t>(ImageSize(layoutCase.layout)));
        settings_test::fillRandom(bytes, seed);
        const QByteArray controlData = EncodeHexText(bytes);
        const tDosen stored = settings_test::randomRecord<tDosen>(seed + 10);
        const QByteArray socketData = EncodeSocketData(stored);

        Snapshot snapshot(seed);
        // Replaces the image from the constructor, including the socket numbers set there, so the
        // round trip also has to cope with whatever socket numbers the random bytes hold.
        snapshot.image = DecodeControlData(controlData, layoutCase.layout);
        snapshot.sockets = DecodeSocketData(socketData);
        // Layout and firmware must fit the image just decoded, because decode and encode both read
        // them from this context.
        snapshot.context.isV27I = layoutCase.layout == SettingsLayout::V27I;
        snapshot.context.fwTyp = layoutCase.fwTyp;
        snapshot.context.fwVersion = layoutCase.fwVersion;

        const settings_editor::EncodeResult result = snapshot.encode(snapshot.decode());
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        // The working image is always the V27I record, even for a V26 snapshot, so it is compared
        // as text in the layout it was stored in.
        EXPECT_EQ(EncodeControlData(result.image, layoutCase.layout), controlData) << seed;
        EXPECT_EQ(EncodeSocketData(result.sockets), socketData) << seed;
    }
}

// Versions 27 and 28 of type 2 share a layout but are both run, because the encoder's alarm limit
// setting depends on the version. The names, such as "Typ1_Version26", keep to the letters, digits
// and underscores that GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(Layouts, SnapshotRoundTrip,
                         ::testing::Values(LayoutCase{SettingsLayout::V26, 1, 26},
                                           LayoutCase{SettingsLayout::V27I, 2, 27},
                                           LayoutCase{SettingsLayout::V27I, 2, 28}),
                         [](const auto &info) {
                             return "Typ" + std::to_string(info.param.fwTyp) + "_Version" +
                                    std::to_string(info.param.fwVersion);
                         });

// Erased memory reads as NaN: the editor shows 0, and an unedited save keeps the NaN bytes.
TEST(SnapshotRoundTripNaN, UneditedNaNSinglesKeepTheirBytes)
{
    Snapshot snapshot(5);
    const int sommerTag = *RegelDataBlocks::WerteRegelungAt(1, 1) + rWerteRegelung::Sommer_Tag;
    const int beginn = *RegelDataBlocks::ZeitschaltUhr.at(1) + rZeitschaltUhr::Beginn;
    for (int offset : {sommerTag, beginn}) {
        // Four bytes of 0xFF form a single with all exponent bits set and a mantissa that is not
        // zero, which is NaN.
        for (int i = 0; i < 4; ++i) {
            snapshot.image.setByte(offset + i, 0xFF);
        }
    }
    const SnapshotTables tables = snapshot.decode();
    // Tables count from 0 and the image blocks from 1, so sensor 1, process 1 is row 0 of
    // sensors[0].
    EXPECT_EQ(tables.sensors[0].value(0, QStringLiteral("Sommer_Tag")).toDouble(), 0.0);
    EXPECT_EQ(tables.timer.value(0, QStringLiteral("Beginn")).toDouble(), 0.0);

    const settings_editor::EncodeResult result = snapshot.encode(tables);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.image, snapshot.image);
}

TEST(SnapshotRoundTripNaN, EditedNaNCellIsStored)
{
    Snapshot snapshot(6);
    const int sommerTag = *RegelDataBlocks::WerteRegelungAt(2, 3) + rWerteRegelung::Sommer_Tag;
    snapshot.image.setSingle(sommerTag, std::numeric_limits<float>::quiet_NaN());
    SnapshotTables tables = snapshot.decode();
    // Row 2 of sensors[1] is the cell of sensor 2, process 3 set to NaN above. 7.5 is exact in a
    // float, so the stored value can be compared for equality.
    ASSERT_TRUE(tables.sensors[1].setValue(2, QStringLiteral("Sommer_Tag"), 7.5));

    const settings_editor::EncodeResult result = snapshot.encode(tables);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.image.single(sommerTag), 7.5f);
}

// Typing the shown value back is no edit: the bytes stay.
TEST(SnapshotRoundTripNaN, ValueSetBackToTheShownOneIsNoEdit)
{
    Snapshot snapshot(7);
    SnapshotTables tables = snapshot.decode();
    const QVariant shown = tables.interval.value(4, QStringLiteral("Dauer_Ein"));
    // The first call makes a real edit and the second takes it back. What counts is the cell's
    // value against the shown one, not whether setValue was called.
    tables.interval.setValue(4, QStringLiteral("Dauer_Ein"), 0.25);
    tables.interval.setValue(4, QStringLiteral("Dauer_Ein"), shown);
    EXPECT_FALSE(tables.interval.hasEdits());
    EXPECT_EQ(snapshot.encode(tables).image, snapshot.image);
}

} // namespace
} // namespace settings_editor_test
