/*
 * Checks the offset tables of the four-byte Singles in the two settings layouts, and the functions
 * that reverse the bytes at these offsets. The tables are examined from several sides (size,
 * spacing, count per block, named fields), because one wrong offset would garble a setting. The
 * swap tests compare an image byte by byte with a copy taken before the swap. They take the tables
 * as their reference, so they show that swap and table agree, while the table tests vouch for the
 * offsets themselves.
 */
#include "case_name.h"
#include "settings_image_test_data.h"
#include "shared/settings_byte_order.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace SettingsVeridaneV26_V27I;

namespace {

TEST(SingleTables, SizesAndEnds)
{
    EXPECT_EQ(SinglesV26.size(), 1018u);
    EXPECT_EQ(SinglesV26.front(), 1);
    EXPECT_EQ(SinglesV26.back(), 6224);
    EXPECT_EQ(SinglesV27I.size(), 1050u);
    EXPECT_EQ(SinglesV27I.front(), 1);
    EXPECT_EQ(SinglesV27I.back(), 6388);
}

TEST(SingleTables, V27IAddsTheHysteresisBlockToV26)
{
    // This form of std::equal reads as many V27I entries as V26 has, so V27I must not be the
    // shorter table; the sizes are 1050 and 1018.
    ASSERT_TRUE(std::equal(SinglesV26.begin(), SinglesV26.end(), SinglesV27I.begin()));
    // The 32 extra Singles run from 6264 to 6264 + 4 * 31 = 6388, so the block ends at 6392.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(SinglesV27I[SinglesV26.size() + i], 6264 + 4 * i);
    }
}

// A Single may start at any byte but occupies four. In ascending order, a distance of at least 4
// between neighbours rules out duplicates and overlaps anywhere in the table, and the last entry
// alone decides whether the table stays inside the image. An overlap would matter because the
// shared bytes would be moved twice.
template<std::size_t N>
void expectAscendingAndApart(const std::array<int, N> &singles, int imageSize)
{
    for (std::size_t i = 1; i < N; ++i) {
        ASSERT_GE(singles[i], singles[i - 1] + 4) << "at " << singles[i];
    }
    EXPECT_LE(singles.back() + 4, imageSize);
}

TEST(SingleTables, AscendingWithoutOverlap)
{
    expectAscendingAndApart(SinglesV26, rRegelDataV26::Size);
    expectAscendingAndApart(SinglesV27I, rRegelDataV27I::Size);
}

// Two ranges overlap when each begins before the other ends. A Single at 6388 and a word at 6392
// only touch: 6392 < 6392 is false, so the pair passes.
template<std::size_t N>
void expectWordUntouched(const std::array<int, N> &singles, int word)
{
    for (int single : singles) {
        EXPECT_FALSE(single < word + 2 && word < single + 4) << single << " overlaps " << word;
    }
}

TEST(SingleTables, WordsAreNeverSwapped)
{
    expectWordUntouched(SinglesV26, rSystemEinstellungen::SpeicherPlatz);
    expectWordUntouched(SinglesV26, rRegelDataV26::MemoryCheck);
    expectWordUntouched(SinglesV27I, rSystemEinstellungen::SpeicherPlatz);
    expectWordUntouched(SinglesV27I, rRegelDataV27I::MemoryCheck);
}

// `begin` is included and `end` is not, so neighbouring blocks can share a boundary without
// counting a Single twice.
struct BlockCount
{
    const char *block;
    int begin;
    int end;
    long expected;
};

class SinglesPerBlockTest : public testing::TestWithParam<BlockCount>
{};

TEST_P(SinglesPerBlockTest, CountMatchesTheLayout)
{
    const BlockCount c = GetParam();
    const long count = std::count_if(SinglesV27I.begin(), SinglesV27I.end(), [&](int offset) {
        return offset >= c.begin && offset < c.end;
    });
    EXPECT_EQ(count, c.expected) << c.block;
}

// The ranges follow each other without gaps from 0 to 6392, and the expected counts add up to
// 1050, the size of the V27I table. An entry that slipped into a neighbouring block therefore
// changes two rows. The row with 0 makes sure that a block without Singles stays untouched.
INSTANTIATE_TEST_SUITE_P(Blocks, SinglesPerBlockTest,
                         testing::Values(BlockCount{"SystemEinstellungen", 0, 43, 7},
                                         BlockCount{"WerteRegelung", 43, 1195, 256},
                                         BlockCount{"IntervallSteuerung", 1195, 2219, 224},
                                         BlockCount{"StroemungsSimulation", 2219, 2635, 80},
                                         BlockCount{"LichtSimulation", 2635, 2923, 64},
                                         BlockCount{"MondSimulation", 2923, 3115, 32},
                                         BlockCount{"ZeitschaltUhr", 3115, 3531, 64},
                                         BlockCount{"Futterpause", 3531, 3563, 0},
                                         BlockCount{"FutterpauseGE", 3563, 3576, 3},
                                         BlockCount{"Lichtfunktion", 3576, 6264, 288},
                                         BlockCount{"Schalthysterese", 6264, 6392, 32}),
                         [](const auto &info) {
                             return caseName(std::string_view(info.param.block));
                         });

TEST(SingleTables, NamedSinglesAreListed)
{
    // V26 is enough here, since the V27I table begins with the same entries.
    const std::set<int> singles(SinglesV26.begin(), SinglesV26.end());
    for (int offset : {1, 5, 12, 16, 22, 26, 34, 3564, 3568, 3572}) {
        EXPECT_TRUE(singles.contains(offset)) << offset;
    }
    // Record-relative Singles of the first and last element of some blocks.
    for (int offset : {43 + 3, 43 + 31, 1159 + 31, 1195 + 25, 2219 + 17, 2923 + 2, 3115 + 6,
                       3576 + 28, 6152 + 72}) {
        EXPECT_TRUE(singles.contains(offset)) << offset;
    }
}

TEST(SwapSingle, ReversesFourBytesAtAnyAddress)
{
    // The value starts at index 1, so it need not be aligned like a float. The EE bytes on both
    // sides reveal a write outside the four.
    std::array<quint8, 6> buffer{0xEE, 0x01, 0x02, 0x03, 0x04, 0xEE};
    SwapSingle(buffer.data() + 1);
    EXPECT_EQ(buffer, (std::array<quint8, 6>{0xEE, 0x04, 0x03, 0x02, 0x01, 0xEE}));
}

// Each byte must either be mirrored within its Single or stay as it was. The fixed seed gives the
// same image on each run, so a failure can be repeated.
template<class Image, std::size_t N>
void expectSwapReversesExactlyTheSingles(void (*swap)(Image &), const std::array<int, N> &singles)
{
    const Image original = settings_test::randomRecord<Image>(20240601);
    Image swapped = original;
    swap(swapped);

    // Marks the bytes that belong to a Single, so that the second loop can demand that all the
    // others are unchanged.
    std::vector<bool> isSingleByte(Image::Size, false);
    for (int offset : singles) {
        for (int k = 0; k < 4; ++k) {
            isSingleByte[offset + k] = true;
            // Byte k comes from byte 3 - k: 0 trades places with 3, and 1 with 2.
            ASSERT_EQ(swapped.byte(offset + k), original.byte(offset + 3 - k)) << offset;
        }
    }
    for (int i = 0; i < Image::Size; ++i) {
        if (!isSingleByte[i]) {
            ASSERT_EQ(swapped.byte(i), original.byte(i)) << "byte " << i << " changed";
        }
    }

    // Reversing twice restores the image, which lets one function serve both directions, reading
    // and writing.
    swap(swapped);
    EXPECT_EQ(swapped, original);
}

TEST(SwapRegelData, V26SwapsExactlyItsSinglesAndIsItsOwnInverse)
{
    expectSwapReversesExactlyTheSingles<rRegelDataV26>(SwapRegelDataV26, SinglesV26);
}

TEST(SwapRegelData, V27ISwapsExactlyItsSinglesAndIsItsOwnInverse)
{
    expectSwapReversesExactlyTheSingles<rRegelDataV27I>(SwapRegelDataV27I, SinglesV27I);
}

template<class Image, std::size_t N>
void expectBigEndianOnesBecomeWorkingOnes(void (*swap)(Image &), const std::array<int, N> &singles)
{
    Image image;
    // A5 does not occur in 1.0f (3F 80 00 00), so a swap at a shifted offset would mix filler into
    // the value.
    std::fill(image.bytes().begin(), image.bytes().end(), quint8{0xA5});
    for (int offset : singles) {
        image.setBigEndianSingle(offset, 1.0f);
    }
    const Image before = image;
    swap(image);

    int changed = 0;
    for (int i = 0; i < Image::Size; ++i) {
        changed += image.byte(i) != before.byte(i) ? 1 : 0;
    }
    EXPECT_EQ(changed, 4 * int(N)); // 3F 80 00 00 -> 00 00 80 3F changes all four bytes
    for (int offset : singles) {
        ASSERT_EQ(image.byte(offset), 0x00);
        ASSERT_EQ(image.byte(offset + 2), 0x80);
        ASSERT_EQ(image.byte(offset + 3), 0x3F);
        // Reading the value also covers the byte at offset + 1, which has no check of its own.
        ASSERT_EQ(image.single(offset), 1.0f);
    }
}

TEST(SwapRegelData, V27IBigEndianOnesBecomeLittleEndianOnes)
{
    expectBigEndianOnesBecomeWorkingOnes<rRegelDataV27I>(SwapRegelDataV27I, SinglesV27I);
}

TEST(SwapRegelData, V26BigEndianOnesBecomeLittleEndianOnes)
{
    expectBigEndianOnesBecomeWorkingOnes<rRegelDataV26>(SwapRegelDataV26, SinglesV26);
}

TEST(SwapRegelData, NaNPatternIsCarried)
{
    rRegelDataV27I image;
    const int offset = RegelDataBlocks::SystemEinstellungen + rSystemEinstellungen::TrendZeitRaum;
    // The exponent bits are all set, the top mantissa bit is clear and the mantissa is not zero.
    // Passing such a value through a float may set the quiet bit on some platforms, so the test
    // writes and compares bytes; as a number, a NaN would not even equal itself.
    const std::array<quint8, 4> signallingNaN{0x7F, 0x80, 0x00, 0x01};
    std::copy(signallingNaN.begin(), signallingNaN.end(), image.bytes().begin() + offset);

    SwapRegelDataV27I(image);
    EXPECT_EQ(image.byte(offset), 0x01);
    EXPECT_EQ(image.byte(offset + 3), 0x7F);
    SwapRegelDataV27I(image);
    EXPECT_TRUE(
        std::equal(signallingNaN.begin(), signallingNaN.end(), image.bytes().begin() + offset));
}

} // namespace
