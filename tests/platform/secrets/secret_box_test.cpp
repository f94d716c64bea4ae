/*
 * Checks that a value protected under a key comes back unchanged under the same key and that a
 * wrong key, altered text or a bad key file ends in SecretError. Text without the mark of a
 * protected value is the exception: it is handed back as it is. Keys are built from one repeated
 * character, so two characters stand for two different keys.
 */
#include "platform/secrets/secret_box.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray keyOf(char c)
{
    return QByteArray(SecretBox::keySize, c);
}

} // namespace

TEST(SecretBox, ProtectedValueRevealsAndIsNotTheClearText)
{
    const SecretBox box(keyOf('k'));
    for (const QString &clear : {QString(), QStringLiteral("s3cret"), QStringLiteral("Päßwört €"),
                                 QString(150, QLatin1Char('x'))}) {
        const QString stored = box.protect(clear);
        EXPECT_TRUE(SecretBox::isProtected(stored));
        // The empty value is left out because every string contains the empty string.
        EXPECT_FALSE(!clear.isEmpty() && stored.contains(clear));
        EXPECT_LE(stored.size(), 255); // fits PROGRAMM_PROPERTY.PROPERTY_VALUE
        EXPECT_EQ(box.reveal(stored), clear);
    }
}

TEST(SecretBox, SameValueProtectsDifferentlyEachTime)
{
    const SecretBox box(keyOf('k'));
    // Equal clear values must not be recognisable by equal stored ones.
    EXPECT_NE(box.protect(QStringLiteral("a")), box.protect(QStringLiteral("a")));
}

TEST(SecretBox, ClearValueOfAnOlderDatabaseReadsAsItself)
{
    const SecretBox box(keyOf('k'));
    EXPECT_EQ(box.reveal(QStringLiteral("plain-old")), QStringLiteral("plain-old"));
}

TEST(SecretBox, WrongKeyOrTamperingFails)
{
    const QString stored = SecretBox(keyOf('k')).protect(QStringLiteral("value"));
    EXPECT_THROW(SecretBox(keyOf('j')).reveal(stored), SecretError);
    QString tampered = stored;
    // Changes one character for certain: 'A' becomes 'B', anything else becomes 'A'. Both are
    // base64 letters, and padding takes up at most the last two places, so the text still decodes.
    tampered[tampered.size() - 3] =
        tampered[tampered.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_THROW(SecretBox(keyOf('k')).reveal(tampered), SecretError);
    // The prefix marks it as protected, so the unreadable rest is an error and not passed through
    // like an old clear value.
    EXPECT_THROW(SecretBox(keyOf('k')).reveal(QStringLiteral("ENC1:!!notbase64")), SecretError);
}

TEST(SecretBox, KeyFileMustHoldExactlyTheKey)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.key"));
    const QString shortKey = dir.filePath(QStringLiteral("short.key"));
    for (const auto &[path, bytes] :
         {std::pair{good, keyOf('a')}, {shortKey, QByteArray(16, 'a')}}) {
        // The file is closed at the end of each pass, which puts the bytes on disk before
        // fromKeyFile reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const SecretBox box = SecretBox::fromKeyFile(good);
    EXPECT_EQ(box.reveal(SecretBox(keyOf('a')).protect(QStringLiteral("x"))), QStringLiteral("x"));
    EXPECT_THROW(SecretBox::fromKeyFile(shortKey), SecretError);
    EXPECT_THROW(SecretBox::fromKeyFile(dir.filePath(QStringLiteral("missing.key"))), SecretError);
    EXPECT_THROW(SecretBox::fromKeyFile(QString()), SecretError);
}
