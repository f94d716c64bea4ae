/*
 * Checks how a text is cut into frames, each a 4-byte big-endian length followed by at most 999
 * bytes of UTF-8. The tests run appendFrames() and then walk its output with frameLength(),
 * comparing the payload sizes and the joined bytes with the original.
 */
#include "service/message_server/msg_frames.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

using msgserver::appendFrames;
using msgserver::frameLength;

namespace {

// Splits the bytes written back into payloads, checking each header on the way.
QList<QByteArray> payloadsOf(const QByteArray &frames)
{
    QList<QByteArray> payloads;
    qsizetype at = 0;
    while (at < frames.size()) {
        const qint32 length = frameLength(frames.constData() + at);
        payloads.append(frames.mid(at + 4, length));
        at += 4 + length;
    }
    // A header that announces more than is left carries the position past the end, and this check
    // fails.
    EXPECT_EQ(at, frames.size());
    return payloads;
}

struct CutCase
{
    const char *name;
    QString text;
    QList<int> payloadSizes;
};

class FrameCuts : public testing::TestWithParam<CutCase>
{};

TEST_P(FrameCuts, FramesHoldAtMost999BytesAndNeverCutACharacter)
{
    const CutCase &c = GetParam();
    const QByteArray utf8 = c.text.toUtf8();
    QByteArray frames;
    appendFrames(frames, utf8);

    const QList<QByteArray> payloads = payloadsOf(frames);
    QList<int> sizes;
    QByteArray joined;
    for (const QByteArray &payload : payloads) {
        sizes.append(static_cast<int>(payload.size()));
        joined.append(payload);
        // A cut character decodes to the replacement character, which encodes to other bytes than
        // those received, so the round trip shows it.
        EXPECT_TRUE(QString::fromUtf8(payload).toUtf8() == payload) << "a character was cut";
    }
    EXPECT_EQ(sizes, c.payloadSizes);
    EXPECT_EQ(joined, utf8);
}

// An empty text still makes one frame, of length 0. "ManyMultiByte" has 3000 bytes: 999 is exactly
// 333 characters of 3 bytes, so three frames are full and one character is left.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameCuts,
    testing::Values(CutCase{"Empty", QString(), {0}},
                    CutCase{"Short", QStringLiteral("0,Update,Value,1,25.125;"), {24}},
                    CutCase{"Exactly999", QString(999, u'x'), {999}},
                    CutCase{"OneByteMore", QString(1000, u'x'), {999, 1}},
                    // "€" is 3 bytes: bytes 998..1000 would be cut by a plain 999 cut.
                    CutCase{"ThreeByteCharAcrossTheLimit", QString(998, u'x') + u'€', {998, 3}},
                    CutCase{"FourByteCharAcrossTheLimit",
                            QString(997, u'x') + QString::fromUtf8("\U0001D11E"),
                            {997, 4}},
                    CutCase{"ManyMultiByte", QString(1000, u'€'), {999, 999, 999, 3}}),
    [](const testing::TestParamInfo<CutCase> &info) { return info.param.name; });

TEST(FrameLength, ReadsBigEndianSignedLengths)
{
    // 0x03E7 is 3 * 256 + 231 = 999. Four bytes of 0xFF are -1 in two's complement, so a reader
    // can tell a negative length from a huge one.
    EXPECT_EQ(frameLength("\x00\x00\x03\xE7"), 999);
    EXPECT_EQ(frameLength("\x00\x00\x00\x00"), 0);
    EXPECT_EQ(frameLength("\xFF\xFF\xFF\xFF"), -1);
    EXPECT_EQ(frameLength("\x01\x02\x03\x04"), 0x01020304);
}

} // namespace
