/*
 * Pins the binary layouts of the settings images to fixed numbers: which layout a firmware type
 * and version selects, how long images and their hex texts are, and where repeated elements start.
 * Offset functions return no value for an index outside their range, while the record accessors
 * throw, and both behaviours are covered. The packed record tests then write fields through
 * computed offsets and look at the raw bytes, so a shifted field or a swapped byte order shows up
 * directly.
 */
#include "case_name.h"
#include "shared/settings_layout.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using namespace SettingsVeridaneV26_V27I;

namespace {

struct LayoutCase
{
    int fwTyp;
    int fwVersion;
    // Empty when no layout belongs to the pair, which is a regular answer and not an error.
    std::optional<SettingsLayout> expected;
};

class LayoutForFirmwareTest : public testing::TestWithParam<LayoutCase>
{};

TEST_P(LayoutForFirmwareTest, SelectsTheLayoutOfTypeAndVersion)
{
    const LayoutCase c = GetParam();
    EXPECT_EQ(LayoutForFirmware(c.fwTyp, c.fwVersion), c.expected);
    // Repeats the check through the enum type, so that both ways of passing the type agree.
    EXPECT_EQ(LayoutForFirmware(static_cast<tComputerTyp>(c.fwTyp), c.fwVersion), c.expected);
}

// Type 2 takes V27I from version 27 upwards without an upper limit in the cases up to 99, whereas
// type 1 matches at version 26 and at neither neighbour, 25 or 27.
INSTANTIATE_TEST_SUITE_P(
    Pairs, LayoutForFirmwareTest,
    testing::Values(LayoutCase{2, 27, SettingsLayout::V27I},
                    LayoutCase{2, 28, SettingsLayout::V27I},
                    LayoutCase{2, 99, SettingsLayout::V27I}, LayoutCase{1, 26, SettingsLayout::V26},
                    LayoutCase{1, 27, std::nullopt}, LayoutCase{1, 25, std::nullopt},
                    LayoutCase{2, 26, std::nullopt}, LayoutCase{0, 26, std::nullopt},
                    LayoutCase{3, 27, std::nullopt}, LayoutCase{4, 30, std::nullopt}),
    [](const auto &info) {
        return "Typ" + std::to_string(info.param.fwTyp) + "_Version" +
               std::to_string(info.param.fwVersion);
    });

TEST(SettingsLayout, SizesAndTextLengths)
{
    EXPECT_EQ(ImageSize(SettingsLayout::V27I), 6394);
    EXPECT_EQ(ImageSize(SettingsLayout::V26), 6266);
    EXPECT_EQ(tDosen::Size, 119);
    // Two characters per byte: 6394 gives 12788, 6266 gives 12532 and 119 gives 238.
    EXPECT_EQ(ControlDataLength(SettingsLayout::V27I), 12788);
    EXPECT_EQ(ControlDataLength(SettingsLayout::V26), 12532);
    EXPECT_EQ(SocketDataLength, 238);
    EXPECT_EQ(rRegelDataV26::MemoryCheck, 6264);
    // The images differ by 128 bytes, which are the 8 x 4 hysteresis values of four bytes that
    // V27I places at 6264. They push MemoryCheck from 6264 to 6392; in both layouts it starts two
    // bytes before the end.
    EXPECT_EQ(rRegelDataV27I::MemoryCheck, 6392);
}

TEST(SettingsLayout, SecondAlarmLimitsFromTypeTwoVersion28)
{
    EXPECT_TRUE(HasSecondAlarmLimits(2, 28));
    EXPECT_TRUE(HasSecondAlarmLimits(2, 30));
    // Version 27 shares the V27I layout with version 28 but has no second limits, so the layout
    // alone cannot answer this question.
    EXPECT_FALSE(HasSecondAlarmLimits(2, 27));
    EXPECT_FALSE(HasSecondAlarmLimits(1, 28));
}

// The offset is already computed when the case list is built; the test body only compares the two
// values.
struct OffsetCase
{
    const char *name;
    std::optional<int> actual;
    std::optional<int> expected;
};

class ElementOffsetTest : public testing::TestWithParam<OffsetCase>
{};

TEST_P(ElementOffsetTest, MatchesTheLayout)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected) << GetParam().name;
}

using B = RegelDataBlocks;
using L = rLichtfunktion;

// Most indices count from 1, but socket entries count from 0 to 16. Sensors lie 144 bytes apart
// and processes 36, so sensor 8 process 4 is 43 + 7 * 144 + 3 * 36 = 1159. Hysteresis values use
// 16 and 4: 6264 + 7 * 16 + 3 * 4 = 6388. Startzeit entries take four bytes, 28 + 11 * 4 = 72,
// while Zeitpunkt entries take one. Socket entry 16 starts at 16 * 7 = 112 and ends with the table
// at 119.
INSTANTIATE_TEST_SUITE_P(
    Elements, ElementOffsetTest,
    testing::Values(OffsetCase{"sensor 1 process 1", B::WerteRegelungAt(1, 1), 43},
                    OffsetCase{"sensor 1 process 2", B::WerteRegelungAt(1, 2), 79},
                    OffsetCase{"sensor 2 process 1", B::WerteRegelungAt(2, 1), 187},
                    OffsetCase{"sensor 8 process 4", B::WerteRegelungAt(8, 4), 1159},
                    OffsetCase{"sensor 0", B::WerteRegelungAt(0, 1), std::nullopt},
                    OffsetCase{"sensor 9", B::WerteRegelungAt(9, 1), std::nullopt},
                    OffsetCase{"process 0", B::WerteRegelungAt(1, 0), std::nullopt},
                    OffsetCase{"process 5", B::WerteRegelungAt(1, 5), std::nullopt},
                    OffsetCase{"hysteresis 1/1", rRegelDataV27I::SchalthystereseAt(1, 1), 6264},
                    OffsetCase{"hysteresis 2/1", rRegelDataV27I::SchalthystereseAt(2, 1), 6280},
                    OffsetCase{"hysteresis 8/4", rRegelDataV27I::SchalthystereseAt(8, 4), 6388},
                    OffsetCase{"hysteresis 1/5", rRegelDataV27I::SchalthystereseAt(1, 5),
                               std::nullopt},
                    OffsetCase{"interval 1", B::IntervallSteuerung.at(1), 1195},
                    OffsetCase{"interval 32", B::IntervallSteuerung.at(32), 2187},
                    OffsetCase{"interval 0", B::IntervallSteuerung.at(0), std::nullopt},
                    OffsetCase{"interval 33", B::IntervallSteuerung.at(33), std::nullopt},
                    OffsetCase{"current 16", B::StroemungsSimulation.at(16), 2609},
                    OffsetCase{"day and night 16", B::LichtSimulation.at(16), 2905},
                    OffsetCase{"moon 16", B::MondSimulation.at(16), 3103},
                    OffsetCase{"timer 32", B::ZeitschaltUhr.at(32), 3518},
                    OffsetCase{"feeding pause 16", B::Futterpause.at(16), 3561},
                    OffsetCase{"feeding pause 17", B::Futterpause.at(17), std::nullopt},
                    OffsetCase{"light function 24", B::Lichtfunktion.at(24), 6152},
                    OffsetCase{"light function 25", B::Lichtfunktion.at(25), std::nullopt},
                    OffsetCase{"Zeitpunkt 1", L::Zeitpunkt.at(1), 16},
                    OffsetCase{"Zeitpunkt 12", L::Zeitpunkt.at(12), 27},
                    OffsetCase{"Startzeit 1", L::Startzeit.at(1), 28},
                    OffsetCase{"Startzeit 12", L::Startzeit.at(12), 72},
                    OffsetCase{"Startzeit 13", L::Startzeit.at(13), std::nullopt},
                    OffsetCase{"Ein_Proz 1", L::Ein_Proz.at(1), 88},
                    OffsetCase{"Ein_Proz 12", L::Ein_Proz.at(12), 99},
                    OffsetCase{"Aus_Proz 1", L::Aus_Proz.at(1), 100},
                    OffsetCase{"Aus_Proz 12", L::Aus_Proz.at(12), 111},
                    OffsetCase{"socket entry 0", tDosen::EntryOffset(0), 0},
                    OffsetCase{"socket entry 1", tDosen::EntryOffset(1), 7},
                    OffsetCase{"socket entry 16", tDosen::EntryOffset(16), 112},
                    OffsetCase{"socket entry 17", tDosen::EntryOffset(17), std::nullopt},
                    OffsetCase{"socket entry -1", tDosen::EntryOffset(-1), std::nullopt}),
    [](const auto &info) { return caseName(std::string_view(info.param.name)); });

TEST(PackedRecord, StartsZeroFilled)
{
    const rRegelDataV27I image;
    for (quint8 b : image.bytes()) {
        ASSERT_EQ(b, 0);
    }
}

TEST(PackedRecord, SinglesAtOddOffsetsInBothByteOrders)
{
    rRegelDataV27I image;
    const int offset = RegelDataBlocks::FutterpauseGE + rFutterpauseGE::Beginn; // 3564
    image.setBigEndianSingle(offset, 1.0f);
    // 1.0f is 0x3F800000, stored here with the highest byte first.
    EXPECT_EQ(image.byte(offset), 0x3F);
    EXPECT_EQ(image.byte(offset + 1), 0x80);
    EXPECT_EQ(image.byte(offset + 2), 0x00);
    EXPECT_EQ(image.byte(offset + 3), 0x00);
    EXPECT_EQ(image.bigEndianSingle(offset), 1.0f);

    // Dereferencing is valid because sensor 1 process 1 exists; its block starts at 43.
    const int odd = *RegelDataBlocks::WerteRegelungAt(1, 1) + rWerteRegelung::Sommer_Tag; // 46
    image.setSingle(odd, -2.5f);
    // -2.5f is 0xC0200000 and setSingle stores the lowest byte first, so the sign ends up in the
    // last byte.
    EXPECT_EQ(image.byte(odd), 0x00);
    EXPECT_EQ(image.byte(odd + 1), 0x00);
    EXPECT_EQ(image.byte(odd + 2), 0x20);
    EXPECT_EQ(image.byte(odd + 3), 0xC0);
    EXPECT_EQ(image.single(odd), -2.5f);
}

TEST(PackedRecord, BytesAndCharacters)
{
    rRegelDataV27I image;
    image.setCharacter(rSystemEinstellungen::TimeZone, 'B');
    image.setByte(rSystemEinstellungen::AnzTemp, 1);
    // The literal offsets 30 and 42 pin the two field constants; reading through the constants
    // would not notice if they moved.
    EXPECT_EQ(image.byte(30), 'B');
    EXPECT_EQ(image.character(30), 'B');
    EXPECT_EQ(image.byte(42), 1);
}

TEST(PackedRecord, FieldOutsideTheRecordIsRefused)
{
    tDosen sockets;
    EXPECT_NO_THROW(sockets.setByte(118, 1));
    EXPECT_THROW(sockets.setByte(119, 1), std::out_of_range);
    EXPECT_THROW(sockets.byte(-1), std::out_of_range);
    // A single needs four bytes: from 115 it ends on 118, the last byte, and from 116 it would
    // need byte 119.
    EXPECT_NO_THROW(sockets.single(115));
    EXPECT_THROW(sockets.single(116), std::out_of_range);
    EXPECT_THROW(sockets.setBigEndianSingle(117, 1.0f), std::out_of_range);
    // The refused write at 117 would have put 0x80, the second byte of 1.0f, here. The old 1 shows
    // that the range is checked before anything is stored.
    EXPECT_EQ(sockets.byte(118), 1);
}

TEST(PackedRecord, SocketEntryFields)
{
    tDosen sockets;
    const int entry16 = *tDosen::EntryOffset(16);
    sockets.setByte(entry16 + rDosen::ValueOn, 80);
    sockets.setByte(entry16 + rDosen::ValueOff, 20);
    // Entry 16 starts at 112, which puts ValueOn at 4 and ValueOff at 5 within an entry.
    EXPECT_EQ(sockets.byte(116), 80);
    EXPECT_EQ(sockets.byte(117), 20);
}

} // namespace
