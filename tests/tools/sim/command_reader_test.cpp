/*
 * Feeds bytes with made-up arrival times to a CommandReader and checks which commands come out. A
 * command is "D" plus the byte after it, and the two may come in separate take() calls, so the
 * reader keeps its state between them. Time is passed in as an argument, so no test has to sleep.
 */
#include "tools/sim/controller/command_reader.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(CommandReader, LetterAfterDIsACommandWithItsPause)
{
    CommandReader reader;
    reader.setMinimumPause(200ms);
    EXPECT_TRUE(reader.take("D", 1000ms).isEmpty());
    const QList<ReceivedCommand> commands = reader.take("V", 1250ms);

    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.at(0).letter, 'V');
    // The pause runs from the "D" at 1000 ms to the letter at 1250 ms.
    EXPECT_EQ(commands.at(0).pause, 250ms);
    EXPECT_EQ(commands.at(0).at, 1250ms);
    EXPECT_FALSE(commands.at(0).tooShort);
}

TEST(CommandReader, ShortPauseIsMarked)
{
    CommandReader reader;
    reader.setMinimumPause(200ms);
    reader.take("D", 0ms);
    ASSERT_EQ(reader.take("I", 199ms).size(), 1);

    const QList<ReceivedCommand> together = reader.take("DL", 500ms);
    ASSERT_EQ(together.size(), 1);
    EXPECT_EQ(together.at(0).pause, 0ms);
    EXPECT_TRUE(together.at(0).tooShort);
}

TEST(CommandReader, WithoutMinimumNothingIsShort)
{
    CommandReader reader;
    const QList<ReceivedCommand> commands = reader.take("DVDI", 0ms);
    ASSERT_EQ(commands.size(), 2);
    EXPECT_FALSE(commands.at(0).tooShort);
    EXPECT_EQ(commands.at(1).letter, 'I');
}

TEST(CommandReader, BytesOutsideACommandArePassedOver)
{
    CommandReader reader;
    // The explicit length 4 keeps the leading zero byte, at which a plain C string would end.
    const QList<ReceivedCommand> commands = reader.take(QByteArray("\x00xyD", 4), 0ms);
    EXPECT_TRUE(commands.isEmpty());
    // The byte after "D" is the letter, whatever it is.
    const QList<ReceivedCommand> next = reader.take("D", 10ms);
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next.at(0).letter, 'D');
    EXPECT_EQ(letterText('V'), "V");
    EXPECT_EQ(letterText('\x06'), "\\x06");
}

} // namespace
