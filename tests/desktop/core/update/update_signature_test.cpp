/*
 * Tests the two checks an update rests on: the Ed25519 signature over a text, and the size, CRC-32
 * and SHA-256 of a staged file. Both follow one pattern: a good input is accepted first, then
 * variants that differ in one respect must be refused. The accepted case matters, since a check
 * that refused everything would pass the rest. Keys are made afresh in each test that needs them.
 */
#include "desktop/core/update/file_digest.h"
#include "desktop/core/update/update_signature.h"
#include "update_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace desktop::update;
using namespace update_testing;

namespace {

TEST(UpdateSignature, VerifiesOnlyTheSignedBytesUnderTheRightKey)
{
    const TestKeys keys = makeTestKeys();
    const QByteArray data = "Veridane-Update\nVersion=1\n";
    const QByteArray signature = signData(data, keys.privatePem);
    ASSERT_FALSE(signature.isEmpty());
    EXPECT_TRUE(verifySignature(data, signature, keys.publicPem));

    // The bit is flipped in the decoded bytes and the result encoded again, so it remains valid
    // base64 of the right length and only the verification itself can refuse it.
    QByteArray flipped = QByteArray::fromBase64(signature);
    flipped[10] = char(flipped[10] ^ 1);
    // Cutting to 40 base64 characters leaves 30 bytes, where an Ed25519 signature has 64. The
    // shipped key must refuse what a test key signed.
    const struct
    {
        const char *what;
        QByteArray data;
        QByteArray signature;
        QByteArray key;
    } refused[] = {
        {"data changed", data + ' ', signature, keys.publicPem},
        {"other key", data, signature, makeTestKeys().publicPem},
        {"shipped key", data, signature, shippedPublicKey()},
        {"signature changed", data, flipped.toBase64(), keys.publicPem},
        {"signature not base64", data, "!!" + signature, keys.publicPem},
        {"signature cut", data, signature.left(40), keys.publicPem},
        {"empty signature", data, "", keys.publicPem},
        {"no key", data, signature, ""},
        {"private key as public", data, signature, keys.privatePem},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(verifySignature(c.data, c.signature, c.key)) << c.what;
}

TEST(UpdateSignature, PublicKeyFileMustHoldAnEd25519Key)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.pem");
    const QString bad = dir.filePath("bad.pem");
    writeFile(good, makeTestKeys().publicPem);
    // The PEM frame is intact, but AAAA decodes to three zero bytes, which is no key. A check of
    // the frame alone would accept it.
    writeFile(bad, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    EXPECT_TRUE(readPublicKeyFile(good).has_value());
    QString why;
    EXPECT_FALSE(readPublicKeyFile(bad, &why).has_value());
    EXPECT_FALSE(why.isEmpty());
    // Called without `why`, so the reason is optional for callers.
    EXPECT_FALSE(readPublicKeyFile(dir.filePath("none.pem")).has_value());
}

TEST(FileDigest, MatchesZlibCrcAndSha256)
{
    const QByteArray data = "123456789";
    const FileDigest digest = digestOf(data);
    EXPECT_EQ(digest.crc32, 0xCBF43926u); // the CRC-32 check value
    EXPECT_EQ(digest.sha256.toHex(),
              "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");
    EXPECT_EQ(digest.size, 9);
}

TEST(FileDigest, StagedFileMustMatchItsEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("VeriDane");
    writeFile(path, "program version 2");
    const UpdateFile entry = updateFileEntry("VeriDane", "program version 2");
    EXPECT_FALSE(checkStagedFile(path, entry).has_value());

    // Each copy changes a single field of a matching entry, for example size 17 to 18, so the
    // reason returned shows which comparison refused it.
    UpdateFile wrongSize = entry;
    wrongSize.size += 1;
    UpdateFile wrongCrc = entry;
    wrongCrc.crc32 ^= 1;
    UpdateFile wrongSha = entry;
    wrongSha.sha256[0] = char(wrongSha.sha256[0] ^ 1);
    const struct
    {
        const char *what;
        QString path;
        UpdateFile entry;
        const char *says;
    } cases[] = {
        {"missing", dir.filePath("none"), entry, "missing"},
        {"size", path, wrongSize, "size"},
        {"crc", path, wrongCrc, "CRC-32"},
        {"sha", path, wrongSha, "SHA-256"},
        {"folder", dir.path(), entry, "missing"},
    };
    // The wording is checked too, so a case cannot pass by being refused for another reason. A
    // folder in the file's place counts as missing.
    for (const auto &c : cases) {
        const std::optional<QString> why = checkStagedFile(c.path, c.entry);
        ASSERT_TRUE(why.has_value()) << c.what;
        EXPECT_TRUE(why->contains(QLatin1String(c.says))) << c.what << ": " << qPrintable(*why);
    }
    // Same size, other bytes: caught.
    writeFile(path, "program version 3");
    EXPECT_TRUE(checkStagedFile(path, entry).has_value());
}

} // namespace
