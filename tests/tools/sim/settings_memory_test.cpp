// The simulated settings memory: its size by firmware, the download text and an upload byte by
// byte with its acknowledgements and checksum line.

#include "tools/sim/controller/settings_memory.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Adds the bytes modulo 256 and gives two upper-case hex digits. A `start` other than 0 carries on
// an earlier sum.
QByteArray sumHex(QByteArrayView text, quint8 start = 0)
{
    for (char c : text)
        start = quint8(start + quint8(c));
    return QByteArray(1, char(start)).toHex().toUpper();
}

TEST(SimSettingsMemory, SizeFollowsTheFirmware)
{
    EXPECT_EQ(SettingsMemory::imageSizeFor(QStringLiteral("veridaneI V28 EN")), 6394);
    EXPECT_EQ(SettingsMemory::imageSizeFor(QStringLiteral("veridaneI V27 DE")), 6394);
    EXPECT_EQ(SettingsMemory::imageSizeFor(QStringLiteral("veridane V26 DE")), 6266);
}

TEST(SimSettingsMemory, DownloadTextHoldsBothTablesBetweenTheirMarkers)
{
    SettingsMemory memory(QStringLiteral("veridane V26 DE"));
    const QList<QByteArray> lines = memory.downloadText().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "DATA RAM\r");
    // Two hex digits for each of the 6266 bytes make 12532; splitting at LF leaves the CR, hence
    // the + 1.
    EXPECT_EQ(lines[1].size(), 12532 + 1);
    EXPECT_EQ(lines[2], "END RAM\r");
    EXPECT_EQ(lines[3], "SOCKET DATA\r");
    EXPECT_EQ(lines[4].size(), 238 + 1);
    EXPECT_EQ(lines[5], "SOCKET END\r");
    memory.socketShort = true;
    // The short table lacks one byte, which is two hex digits.
    EXPECT_EQ(memory.downloadText().split('\n')[4].size(), 236 + 1);
}

TEST(SimSettingsMemory, UploadIsAcknowledgedByteByByteAndKeptWhenItsChecksumsAreRight)
{
    SettingsMemory memory(QStringLiteral("veridaneI V28 EN"));
    QByteArray image = memory.image().toHex().toUpper();
    // Reversed hex text is still valid hex of the same length, so it serves as a different image
    // whose arrival can be checked below.
    std::reverse(image.begin(), image.end());
    const QByteArray sockets = memory.sockets().toHex().toUpper();
    const QByteArray sum1 = sumHex(image);
    // The second sum goes on from the value of the first, so it covers image and sockets but not
    // the digits of sum1 between them.
    const QByteArray sum2 = sumHex(sockets, quint8(QByteArray::fromHex(sum1).at(0)));
    const QByteArray text = QByteArray(1, '\0') + image + sum1 + sockets + sum2;

    EXPECT_EQ(memory.beginUpload(), "RECEIVE START\r\n");
    QByteArray answers;
    for (char c : text)
        answers += memory.take(QByteArray(1, c));
    // The leading zero byte and the checksum digits are acknowledged like the data.
    EXPECT_EQ(answers.count('\x06'), text.size());
    EXPECT_TRUE(answers.endsWith(sum2 + " CHECKSUM OK\r\n"));
    EXPECT_FALSE(memory.receiving());
    EXPECT_EQ(memory.image().toHex().toUpper(), image);
    EXPECT_EQ(memory.received(), text);
}

TEST(SimSettingsMemory, WrongChecksumsAndAcknowledgeLimit)
{
    SettingsMemory memory(QStringLiteral("veridane V26 DE"));
    const QByteArray before = memory.image();
    // The right sums would be "F4" (12532 * 65 is 244 modulo 256) and "50" (244 + 238 * 66 is 80),
    // so both "00" are wrong.
    const QByteArray text =
        QByteArray(1, '\0') + QByteArray(12532, 'A') + "00" + QByteArray(238, 'B') + "00";
    memory.beginUpload();
    const QByteArray answers = memory.take(text);
    EXPECT_TRUE(answers.endsWith(" CHECKSUM ERROR\r\n"));
    EXPECT_EQ(memory.image(), before);

    // The count starts anew with the upload: the one before had gone far past three.
    memory.acknowledgeLimit = 3;
    memory.beginUpload();
    EXPECT_EQ(memory.take(QByteArray(10, '1')), QByteArray(3, '\x06'));
    EXPECT_TRUE(memory.receiving());
}

TEST(SimSettingsMemory, AnswersCutOrReplacedAsAConverterOrAStrayTextWould)
{
    SettingsMemory memory(QStringLiteral("veridane V26 DE"));
    const QByteArray text =
        QByteArray(1, '\0') + QByteArray(12532, 'A') + "00" + QByteArray(238, 'B') + "00";
    memory.startText = "GARBAGE";
    memory.lineEndBeforeAck = true;
    // Six characters, "50 CHE", come at once; the rest waits for takeLaterPart(), which hands it
    // out once.
    memory.verdictCut = 6;
    EXPECT_EQ(memory.beginUpload(), "GARBAGE\r\n");
    const QByteArray answers = memory.take(text);
    EXPECT_TRUE(answers.startsWith("\r\n\x06\x06"));
    EXPECT_TRUE(
        answers.endsWith("\x06" + sumHex(QByteArray(12532, 'A') + QByteArray(238, 'B')) + " CHE"));
    EXPECT_EQ(memory.takeLaterPart(), "CKSUM ERROR\r\n");
    EXPECT_TRUE(memory.takeLaterPart().isEmpty());

    // This text replaces the checksum digits too, so HELLO directly follows the last
    // acknowledgement.
    memory.verdictText = "HELLO";
    memory.verdictCut = -1;
    memory.beginUpload();
    EXPECT_TRUE(memory.take(text).endsWith("\x06HELLO\r\n"));
}

} // namespace
