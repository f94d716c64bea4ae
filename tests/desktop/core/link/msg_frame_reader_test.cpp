/*
 * Feeds byte streams made of frames, each a four-byte big-endian length followed by that many
 * payload bytes, to the frame reader and compares the events it gives. Every stream case runs
 * whole, byte by byte and cut in two at each position, always with a fresh reader, so the result
 * must not depend on how reads fall. Two further tests follow InsideFrame through partial, reset
 * and skipped frames.
 */
#include "desktop/core/link/msg_frame_reader.h"

#include <QtEndian>
#include <gtest/gtest.h>

using desktop::TMsgFrameReader;
using Event = TMsgFrameReader::Event;
using Kind = Event::Kind;

namespace {

// Gives a header alone, so that a case can claim a length without sending a payload, such as 0, -1
// or one too long to skip.
QByteArray length(qint32 n)
{
    QByteArray header(4, '\0');
    qToBigEndian<qint32>(n, header.data());
    return header;
}

QByteArray frame(const QByteArray &payload)
{
    return length(qint32(payload.size())) + payload;
}

std::vector<Event> feedAtOnce(const QByteArray &stream)
{
    TMsgFrameReader reader;
    std::vector<Event> events;
    reader.Feed(stream.constData(), stream.size(), events);
    return events;
}

std::vector<Event> feedBytewise(const QByteArray &stream)
{
    TMsgFrameReader reader;
    std::vector<Event> events;
    for (const char byte : stream) {
        reader.Feed(&byte, 1, events);
    }
    return events;
}

struct StreamCase
{
    const char *name;
    QByteArray stream;
    // The third value of an event is the length taken from the header, in bytes: "ä;" has two
    // characters but counts 3.
    std::vector<Event> expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes.
void PrintTo(const StreamCase &c, std::ostream *out)
{
    *out << c.name;
}

class FrameReaderStreams : public ::testing::TestWithParam<StreamCase>
{};

TEST_P(FrameReaderStreams, GiveTheSameEventsWhateverTheReadsCut)
{
    const StreamCase &c = GetParam();
    EXPECT_EQ(feedAtOnce(c.stream), c.expected);
    EXPECT_EQ(feedBytewise(c.stream), c.expected);
    // Every cut into two reads.
    for (qsizetype cut = 1; cut < c.stream.size(); ++cut) {
        TMsgFrameReader reader;
        std::vector<Event> events;
        reader.Feed(c.stream.constData(), cut, events);
        // With cut running from 1 to size - 1, neither of the two reads is empty.
        reader.Feed(c.stream.constData() + cut, c.stream.size() - cut, events);
        EXPECT_EQ(events, c.expected) << "cut at " << cut;
    }
}

// The limit lies between the cases with 999 and 1000 payload bytes: the first is delivered, the
// second refused. The message behind the refused frame comes out intact only if exactly 1000 bytes
// are skipped.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameReaderStreams,
    ::testing::Values(
        StreamCase{"Message",
                   frame("1,Update,State,Online;"),
                   {{Kind::Message, "1,Update,State,Online;", 22}}},
        StreamCase{"TwoMessagesBackToBack",
                   frame("a;") + frame("b;"),
                   {{Kind::Message, "a;", 2}, {Kind::Message, "b;", 2}}},
        StreamCase{"KeepAlive",
                   length(0) + frame("x;"),
                   {{Kind::KeepAlive, {}, 0}, {Kind::Message, "x;", 2}}},
        StreamCase{"NegativeLengthIsAKeepAlive", length(-1), {{Kind::KeepAlive, {}, -1}}},
        StreamCase{"LengthCountsBytes", frame("\xc3\xa4;"), {{Kind::Message, "ä;", 3}}},
        StreamCase{"InvalidUtf8GivesEmptyText", frame("\xff;"), {{Kind::Message, "", 2}}},
        StreamCase{
            "Longest", frame(QByteArray(999, 'x')), {{Kind::Message, QString(999, u'x'), 999}}},
        StreamCase{"RefusedFrameIsSkippedExactly",
                   frame(QByteArray(1000, ';')) + frame("ok;"),
                   {{Kind::Refused, {}, 1000}, {Kind::Message, "ok;", 3}}},
        StreamCase{"TooLongToSkip",
                   length(TMsgFrameReader::MaxSkippedPayload + 1) + "xyz",
                   {{Kind::Close, {}, TMsgFrameReader::MaxSkippedPayload + 1}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameReader, KnowsWhenAFrameIsUnfinished)
{
    TMsgFrameReader reader;
    std::vector<Event> events;
    EXPECT_FALSE(reader.InsideFrame());
    const QByteArray stream = frame("abc;");
    // Only half of the header: a cut inside the length already counts as an unfinished frame.
    reader.Feed(stream.constData(), 2, events);
    EXPECT_TRUE(reader.InsideFrame());
    // Six bytes are in now, the header and "ab" of the four payload bytes.
    reader.Feed(stream.constData() + 2, 4, events);
    EXPECT_TRUE(reader.InsideFrame());
    reader.Feed(stream.constData() + 6, stream.size() - 6, events);
    EXPECT_FALSE(reader.InsideFrame());
    reader.Feed(stream.constData(), 5, events);
    reader.Reset();
    EXPECT_FALSE(reader.InsideFrame());
}

TEST(FrameReader, SkippingARefusedFrameCountsAsUnfinished)
{
    TMsgFrameReader reader;
    std::vector<Event> events;
    const QByteArray stream = frame(QByteArray(1200, 'x'));
    // The 1204 bytes of this refused frame are cut after the header and 96 payload bytes, so 1104
    // are still to be skipped.
    reader.Feed(stream.constData(), 100, events);
    EXPECT_TRUE(reader.InsideFrame());
    reader.Feed(stream.constData() + 100, stream.size() - 100, events);
    EXPECT_FALSE(reader.InsideFrame());
}

} // namespace
