/*
 * Checks that each of the two checksums is the sum of the character codes of its own text modulo
 * 256, counting hex digits as characters and not the bytes they stand for. The upload text then
 * places each checksum directly behind the text it covers.
 */
#include "shared/settings_checksum.h"

#include <gtest/gtest.h>

using namespace SettingsVeridaneV26_V27I;

namespace {

TEST(ConfigChecksums, SumsOfCharacterCodesModulo256)
{
    // '0' + 'A' = 113; then + 'F' + 'F' = 253.
    EXPECT_EQ(ComputeConfigChecksums("0A", "FF"), (ConfigChecksums{113, 253}));
    EXPECT_EQ(ComputeConfigChecksums("", ""), (ConfigChecksums{0, 0}));
}

TEST(ConfigChecksums, FullLayoutTexts)
{
    const QByteArray socketData = QByteArray("00").repeated(119);
    // 6394 x ('A' + 'B') = 837614 = 238 mod 256; 238 x '0' = 11424 = 160 mod 256.
    const QByteArray v27i = QByteArray("AB").repeated(6394);
    EXPECT_EQ(ComputeConfigChecksums(v27i, socketData), (ConfigChecksums{0xEE, 0x8E}));
    // 6266 x 131 = 820846 = 110 mod 256.
    const QByteArray v26 = QByteArray("AB").repeated(6266);
    EXPECT_EQ(ComputeConfigChecksums(v26, socketData).CheckSum1, 0x6E);
}

TEST(ConfigChecksums, UploadTextCarriesBothChecksumsAsUpperCaseHex)
{
    const QByteArray socketData = QByteArray("00").repeated(119);
    const QByteArray v27i = QByteArray("AB").repeated(6394);
    const QByteArray upload =
        BuildUploadText(v27i, socketData, ComputeConfigChecksums(v27i, socketData));
    // 12788 + 2 + 238 + 2 characters: each text is followed by a checksum of two digits.
    EXPECT_EQ(upload.size(), 13030);
    // The zeros after EE are already the start of the socket text.
    EXPECT_TRUE(upload.startsWith(v27i + "EE" + "0000"));
    EXPECT_TRUE(upload.endsWith("00008E"));

    const QByteArray v26 = QByteArray("AB").repeated(6266);
    EXPECT_EQ(BuildUploadText(v26, socketData, ComputeConfigChecksums(v26, socketData)).size(),
              12774);
    // 0x0a keeps its leading zero; otherwise everything behind it would shift by one character.
    EXPECT_EQ(BuildUploadText("01", "02", {0x0a, 0xf0}), "010A02F0");
}

} // namespace
