/*
 * Checks the conversion between V26 and V27I images and the codec that uses both layouts. The
 * first 6264 bytes are common to them; V27I then has 128 bytes of hysteresis before the two memory
 * check bytes, which follow at once in V26. Decoding hex text of either layout gives a V27I
 * working image with its Singles in working byte order, and encoding goes the opposite way for the
 * chosen layout.
 */
#include "settings_image_test_data.h"
#include "shared/settings_byte_order.h"
#include "shared/settings_conversion.h"
#include "shared/settings_hex_text.h"
#include "shared/settings_snapshot_codec.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace SettingsVeridaneV26_V27I;

namespace {

constexpr int Shared = RegelDataBlocks::SharedSize;

TEST(ConvertV26ToV27I, CopiesSharedBlocksZeroesHysteresisMovesMemoryCheck)
{
    const auto v26 = settings_test::randomRecord<rRegelDataV26>(26);
    const rRegelDataV27I v27i = ConvertV26ToV27I(v26);

    EXPECT_TRUE(
        std::equal(v26.bytes().begin(), v26.bytes().begin() + Shared, v27i.bytes().begin()));
    // Both indices count from 1; 8 times 4 Singles fill the 128 bytes of the block.
    for (int s = 1; s <= 8; ++s) {
        for (int p = 1; p <= 4; ++p) {
            EXPECT_EQ(v27i.single(*rRegelDataV27I::SchalthystereseAt(s, p)), 0.0f);
        }
    }
    // Comparing floats would also accept -0.0, whose sign bit is set, so the bytes are checked as
    // well.
    for (int i = 6264; i < 6392; ++i) {
        ASSERT_EQ(v27i.byte(i), 0) << i;
    }
    EXPECT_EQ(v27i.byte(6392), v26.byte(6264));
    EXPECT_EQ(v27i.byte(6393), v26.byte(6265));
}

TEST(ConvertV26ToV27I, BackAgainIsTheIdentity)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const auto v26 = settings_test::randomRecord<rRegelDataV26>(seed);
        // Nothing is lost in this order. Starting from V27I, the hysteresis values would be
        // dropped on the way and come back as zeros.
        EXPECT_EQ(ConvertV27IToV26(ConvertV26ToV27I(v26)), v26);
    }
}

TEST(ConvertV27IToV26, DropsHysteresisAndMovesMemoryCheck)
{
    const auto v27i = settings_test::randomRecord<rRegelDataV27I>(27);
    const rRegelDataV26 v26 = ConvertV27IToV26(v27i);
    EXPECT_TRUE(
        std::equal(v27i.bytes().begin(), v27i.bytes().begin() + Shared, v26.bytes().begin()));
    EXPECT_EQ(v26.byte(6264), v27i.byte(6392));
    EXPECT_EQ(v26.byte(6265), v27i.byte(6393));
}

TEST(SnapshotCodec, V27ITextBecomesWorkingSingles)
{
    rRegelDataV27I device; // as the controller sends it
    const int sommerTag = *RegelDataBlocks::WerteRegelungAt(3, 2) + rWerteRegelung::Sommer_Tag;
    const int hysteresis = *rRegelDataV27I::SchalthystereseAt(3, 2);
    device.setBigEndianSingle(sommerTag, 25.5f);
    device.setBigEndianSingle(hysteresis, 0.25f);
    // A plain byte next to the Singles has to come through the decoding unswapped.
    device.setByte(*RegelDataBlocks::WerteRegelungAt(3, 2) + rWerteRegelung::Dose, 7);

    const rRegelDataV27I working =
        DecodeControlData(EncodeHexText(device.bytes()), SettingsLayout::V27I);
    // 25.5 and 0.25 are exact in binary, so an exact comparison is sound.
    EXPECT_EQ(working.single(sommerTag), 25.5f);
    EXPECT_EQ(working.single(hysteresis), 0.25f);
    EXPECT_EQ(working.byte(*RegelDataBlocks::WerteRegelungAt(3, 2) + rWerteRegelung::Dose), 7);
}

TEST(SnapshotCodec, V26TextBecomesV27IWorkingImage)
{
    rRegelDataV26 device;
    const int beginn = RegelDataBlocks::FutterpauseGE + rFutterpauseGE::Beginn;
    device.setBigEndianSingle(beginn, 3600.0f);
    device.setByte(rRegelDataV26::MemoryCheck, 0x12);
    device.setByte(rRegelDataV26::MemoryCheck + 1, 0x34);

    const rRegelDataV27I working =
        DecodeControlData(EncodeHexText(device.bytes()), SettingsLayout::V26);
    EXPECT_EQ(working.single(beginn), 3600.0f);
    // The word moves from 6264 to 6392 with its bytes in the same order, as it is not a Single.
    EXPECT_EQ(working.byte(rRegelDataV27I::MemoryCheck), 0x12);
    EXPECT_EQ(working.byte(rRegelDataV27I::MemoryCheck + 1), 0x34);
}

TEST(SnapshotCodec, SavingUnchangedWorkingImageReproducesTheText)
{
    // Created outside the loops, so each round draws a different text while each run repeats the
    // same series.
    std::mt19937 generator(4103);
    for (SettingsLayout layout : {SettingsLayout::V27I, SettingsLayout::V26}) {
        for (int round = 0; round < 5; ++round) {
            const QByteArray text = settings_test::randomHexText(ImageSize(layout), generator);
            const QByteArray saved = EncodeControlData(DecodeControlData(text, layout), layout);
            ASSERT_EQ(saved.size(), ControlDataLength(layout));
            // The encoder writes upper-case digits, so the input is raised to upper case before
            // comparing.
            ASSERT_EQ(saved, text.toUpper());
        }
    }
}

TEST(SnapshotCodec, V26SaveDropsHysteresis)
{
    rRegelDataV27I working = DecodeControlData("", SettingsLayout::V26);
    working.setSingle(*rRegelDataV27I::SchalthystereseAt(1, 1), 0.5f);
    const QByteArray text = EncodeControlData(working, SettingsLayout::V26);
    EXPECT_EQ(text.size(), 12532);
    // The one value set above lies in the hysteresis block, which V26 has no room for. It must
    // vanish without shifting the remaining 6266 bytes.
    EXPECT_EQ(text, QByteArray(12532, '0'));
}

TEST(SnapshotCodec, SocketTableIsNotSwapped)
{
    // 8 + 230 digits make 119 bytes. Four different leading bytes would expose a reversal.
    const QByteArray text = QByteArray("01020304").append(QByteArray(230, '0'));
    const tDosen sockets = DecodeSocketData(text);
    EXPECT_EQ(sockets.byte(0), 1);
    EXPECT_EQ(sockets.byte(3), 4);
    EXPECT_EQ(EncodeSocketData(sockets), text);
}

} // namespace
