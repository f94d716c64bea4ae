/*
 * Checks the conversion between binary settings data and hex text in both directions, and the
 * strict checks on such text. Decoding is lenient: a pair that is not two hex digits, or a text
 * that ends early, gives zero bytes, and surplus text is dropped. The strict functions reject
 * those same texts, so code that must notice damaged input has to ask them before it decodes. A
 * round trip over random texts ties encoder and decoder together.
 */
#include "case_name.h"
#include "settings_image_test_data.h"
#include "shared/settings_hex_text.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace SettingsVeridaneV26_V27I;

namespace {

// With a two-character pair the count is the number of bytes described, so 119 repeats give 238
// characters.
QByteArray repeated(const char *pair, int count)
{
    return QByteArray(pair).repeated(count);
}

TEST(HexText, EncodesTwoUpperCaseDigitsPerByte)
{
    // 0x00 and 0x0A would reveal a lost leading zero, and 0xab shows that letters come out in
    // upper case.
    const std::array<quint8, 5> bytes{0x00, 0x0A, 0xFF, 0x7F, 0xab};
    EXPECT_EQ(EncodeHexText(bytes), "000AFF7FAB");
    EXPECT_EQ(EncodeHexText({}), "");
    EXPECT_EQ(HexByte(0xEE), "EE");
    EXPECT_EQ(HexByte(0x05), "05");
}

TEST(HexText, FullV27ITextFillsTheImage)
{
    rRegelDataV27I image;
    DecodeHexText(repeated("AB", 6394), image.bytes());
    for (quint8 b : image.bytes()) {
        ASSERT_EQ(b, 0xAB);
    }
}

TEST(HexText, TextOneCharacterShortLeavesTheLastByteZero)
{
    rRegelDataV27I image;
    QByteArray text = repeated("AB", 6394);
    text.chop(1); // 12787 characters: 6393 pairs
    DecodeHexText(text, image.bytes());
    for (int i = 0; i < 6393; ++i) {
        ASSERT_EQ(image.byte(i), 0xAB) << i;
    }
    // MemoryCheck is 6392, so this is byte 6393, the last one. Only the digit A is left for it,
    // and half a pair counts as zero, not as 0x0A or 0xA0.
    EXPECT_EQ(image.byte(rRegelDataV27I::MemoryCheck + 1), 0);
}

TEST(HexText, ShortTextZeroFillsAFormerlyUsedTarget)
{
    tDosen sockets;
    // Filling with 0xFF first makes any byte visible that the shorter text below fails to clear.
    DecodeHexText(repeated("FF", 119), sockets.bytes());
    DecodeHexText(QByteArrayView("0102"), sockets.bytes());
    EXPECT_EQ(sockets.byte(0), 1);
    EXPECT_EQ(sockets.byte(1), 2);
    for (int i = 2; i < tDosen::Size; ++i) {
        ASSERT_EQ(sockets.byte(i), 0) << i;
    }
    DecodeHexText(QByteArrayView(""), sockets.bytes());
    EXPECT_EQ(sockets, tDosen());
}

struct PairCase
{
    const char *text;
    std::vector<quint8> expected;
};

class HexPairTest : public testing::TestWithParam<PairCase>
{};

TEST_P(HexPairTest, DecodesLeniently)
{
    const PairCase c = GetParam();
    // The target is as long as the expected result, and 0xEE occurs in none of the results, so a
    // byte that is skipped instead of zeroed fails the comparison.
    std::vector<quint8> bytes(c.expected.size(), 0xEE);
    DecodeHexText(QByteArrayView(c.text), bytes);
    EXPECT_EQ(bytes, c.expected) << c.text;
}

// A bad pair costs only its own byte: "01G102" splits into 01, G1 and 02 and gives 1, 0, 2. "1G"
// gives 0 and does not keep its valid first digit. Blanks and a sign are refused although common
// number parsers accept them.
INSTANTIATE_TEST_SUITE_P(
    Pairs, HexPairTest,
    testing::Values(PairCase{"G1", {0}}, PairCase{"0a", {10}}, PairCase{"0A", {10}},
                    PairCase{"fF", {255}}, PairCase{"1G", {0}}, PairCase{"  ", {0}},
                    PairCase{"+1", {0}}, PairCase{"\xC3\x84", {0}}, PairCase{"01G102", {1, 0, 2}},
                    PairCase{"010", {1, 0}}, PairCase{"7", {0}}),
    [](const auto &info) { return caseName(std::string_view(info.param.text)); });

TEST(HexText, OverLongSocketTextChangesOnlyTheTable)
{
    // The table sits between guard bytes: nothing outside its 119 bytes may change.
    std::array<quint8, 8 + 119 + 8> buffer;
    buffer.fill(0x5A);
    const std::span<quint8> table = std::span(buffer).subspan(8, 119);
    DecodeHexText(repeated("11", 500), table);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // The table covers indices 8 to 126; the 500 pairs are 381 more than it can hold.
        const bool inside = i >= 8 && i < 8 + 119;
        ASSERT_EQ(buffer[i], inside ? 0x11 : 0x5A) << i;
    }
}

TEST(HexText, NeverWritesPastAHeapTarget)
{
    // Exactly sized allocations, so the address sanitizer sees any stray write.
    for (int size : {0, 1, 119}) {
        auto target = std::make_unique<quint8[]>(std::size_t(size));
        DecodeHexText(repeated("AB", 13000), std::span(target.get(), std::size_t(size)));
        // The 16-bit text runs second and with another value, so the last byte is 0xCD only if
        // this call replaced the 0xAB of the first.
        DecodeHexText(QString::fromLatin1(repeated("cd", 13000)),
                      std::span(target.get(), std::size_t(size)));
        if (size > 0) {
            EXPECT_EQ(target[std::size_t(size) - 1], 0xCD);
        }
    }
}

TEST(HexText, WideTextDecodesLikeEightBitText)
{
    // The low byte of U+0130 is 0x30, the digit 0. Cutting characters down to eight bits would
    // read the first pair as 0B and give 11 instead of 0.
    std::array<quint8, 3> bytes{};
    DecodeHexText(QStringView(u"\u0130B0aFf"), bytes);
    EXPECT_EQ(bytes, (std::array<quint8, 3>{0, 0x0A, 0xFF}));
}

// encode(decode(T)) is T in upper case for every valid text of a layout's length.
TEST(HexText, ReencodingAValidTextUpperCasesIt)
{
    // The fixed seed starts the generator with the same sequence on every run.
    std::mt19937 generator(1103);
    for (int round = 0; round < 20; ++round) {
        const QByteArray v27i = settings_test::randomHexText(rRegelDataV27I::Size, generator);
        rRegelDataV27I image;
        DecodeHexText(v27i, image.bytes());
        ASSERT_EQ(EncodeHexText(image.bytes()), v27i.toUpper());

        const QByteArray v26 = settings_test::randomHexText(rRegelDataV26::Size, generator);
        rRegelDataV26 oldImage;
        DecodeHexText(v26, oldImage.bytes());
        ASSERT_EQ(EncodeHexText(oldImage.bytes()), v26.toUpper());

        const QByteArray socket = settings_test::randomHexText(tDosen::Size, generator);
        tDosen sockets;
        DecodeHexText(socket, sockets.bytes());
        ASSERT_EQ(EncodeHexText(sockets.bytes()), socket.toUpper());
    }
}

struct StrictCase
{
    const char *name;
    QByteArray text;
    // Counts bytes, so an accepted text has exactly twice as many characters.
    int byteCount;
    bool expected;
};

class StrictHexTest : public testing::TestWithParam<StrictCase>
{};

TEST_P(StrictHexTest, AcceptsOnlyExactHexTexts)
{
    const StrictCase c = GetParam();
    EXPECT_EQ(IsStrictHexText(c.text, c.byteCount), c.expected) << c.name;
    EXPECT_EQ(IsStrictHexText(QString::fromLatin1(c.text), c.byteCount), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, StrictHexTest,
                         testing::Values(StrictCase{"exact", "00AB7f", 3, true},
                                         StrictCase{"one character short", "00AB7", 3, false},
                                         StrictCase{"one character long", "00AB7f0", 3, false},
                                         StrictCase{"one pair long", "00AB7f00", 3, false},
                                         StrictCase{"bad pair", "00G17f", 3, false},
                                         StrictCase{"blank", "00 B7f", 3, false},
                                         StrictCase{"empty for no bytes", "", 0, true},
                                         StrictCase{"negative size", "", -1, false}),
                         [](const auto &info) {
                             return caseName(std::string_view(info.param.name));
                         });

TEST(StrictHex, LayoutTexts)
{
    const QByteArray v27i = repeated("AB", 6394);
    const QByteArray v26 = repeated("ab", 6266);
    EXPECT_TRUE(IsStrictControlData(v27i, SettingsLayout::V27I));
    EXPECT_FALSE(IsStrictControlData(v27i, SettingsLayout::V26));
    EXPECT_TRUE(IsStrictControlData(v26, SettingsLayout::V26));
    EXPECT_TRUE(IsStrictControlData(QString::fromLatin1(v26), SettingsLayout::V26));
    EXPECT_FALSE(IsStrictControlData(v26.left(12531), SettingsLayout::V26));

    QByteArray socket = repeated("00", 119);
    EXPECT_TRUE(IsStrictSocketData(socket));
    EXPECT_TRUE(IsStrictSocketData(QString::fromLatin1(socket)));
    // Swaps one digit and keeps the length at 238, so only the character check can reject the
    // text.
    socket[100] = 'x';
    EXPECT_FALSE(IsStrictSocketData(socket));
    EXPECT_FALSE(IsStrictSocketData(repeated("00", 120)));
}

TEST(StrictHex, AllPairsIgnoresAnOddLastCharacter)
{
    EXPECT_TRUE(AllPairsAreHex("0A1"));
    // The lone G has no partner and is not looked at; in "0AG1" it belongs to a complete pair and
    // counts. Passing this check therefore says nothing about the length.
    EXPECT_TRUE(AllPairsAreHex("0AG"));
    EXPECT_TRUE(AllPairsAreHex(""));
    EXPECT_FALSE(AllPairsAreHex("0AG1"));
}

} // namespace
