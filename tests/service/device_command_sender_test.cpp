/*
 * Drives a DeviceCommandSender in real time against a write function that records bytes and times.
 * Tests queue commands and pauses, let the Qt event loop run until a condition holds, then check
 * order, gaps and failure reports. A command's two letters go out as separate writes, and its
 * number is the least gap between them in milliseconds.
 */
#include "qt_printing.h"
#include "service/device_command_sender.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Write
{
    QByteArray bytes;
    qint64 atMs;
};

class SenderTest : public ::testing::Test
{
protected:
    // Started before a test can queue anything, because elapsed() has no defined result on a timer
    // that was never started.
    SenderTest() { clock.start(); }

    QElapsedTimer clock;
    QList<Write> writes;
    // Handed back as the result of each write; false plays a failed write, which is still
    // recorded.
    bool accept = true;
    int failures = 0;
    // Declared last because its callbacks use the members above: it is built after them and
    // destroyed before them.
    DeviceCommandSender sender{[this](const QByteArray &b) {
                                   writes.append({b, clock.elapsed()});
                                   return accept;
                               },
                               [this] {
                                   ++failures;
                               }};
};

} // namespace

TEST_F(SenderTest, CommandsKeepTheirOrderAndTheirPauses)
{
    sender.enqueueCommand('D', 'V', 200);
    sender.enqueueCommand('D', 'L', 100);
    sender.enqueuePause(150);
    sender.enqueueCommand('D', 'I', 50);
    EXPECT_TRUE(writes.isEmpty()); // nothing is written inside the caller
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender.isIdle(); }, 5000));
    QByteArray order;
    for (const Write &w : writes)
        order += w.bytes;
    EXPECT_EQ(order, QByteArray("DVDLDI"));
    ASSERT_EQ(writes.size(), 6);
    // Only lower bounds are checked, since a busy machine may stretch a gap.
    EXPECT_GE(writes[1].atMs - writes[0].atMs, 200);
    EXPECT_GE(writes[3].atMs - writes[2].atMs, 100);
    EXPECT_GE(writes[4].atMs - writes[3].atMs, 150); // the pause after "L"
    EXPECT_GE(writes[5].atMs - writes[4].atMs, 50);
}

TEST_F(SenderTest, APauseAtTheEndHoldsBackWhatIsQueuedLater)
{
    sender.enqueueCommand('D', 'L', 20);
    sender.enqueuePause(300);
    // After two writes only the pause is left, so the next command meets a queue without letters.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() == 2; }, 5000));
    sender.enqueueCommand('D', 'V', 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() == 4; }, 5000));
    EXPECT_GE(writes[2].atMs - writes[1].atMs, 300);
}

TEST_F(SenderTest, AFailedWriteEmptiesTheQueueAndIsReportedOnce)
{
    accept = false;
    sender.enqueueCommand('D', 'V', 10);
    sender.enqueueCommand('D', 'I', 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures > 0; }, 5000));
    // Far longer than the 10 ms gaps, so a second write or report would show.
    QTest::qWait(100);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(writes.size(), 1);
    EXPECT_TRUE(sender.isIdle());
}

TEST_F(SenderTest, ClearForgetsQueuedBytes)
{
    sender.enqueueCommand('D', 'V', 100);
    // Only "D" is out here and "V" is still due, so clear() cuts a command in half.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() == 1; }, 5000));
    sender.clear();
    QTest::qWait(200);
    EXPECT_EQ(writes.size(), 1);
    EXPECT_TRUE(sender.isIdle());
}

TEST_F(SenderTest, ARepeatedCommandIsMergedUntilItsLastLetterIsOut)
{
    using Q = DeviceCommandSender::Queued;
    EXPECT_EQ(sender.enqueueCommand('D', 'L', 100), Q::Added);
    EXPECT_EQ(sender.enqueueCommand('D', 'L', 100), Q::Merged);
    EXPECT_EQ(sender.enqueueCommand('D', 'S', 100), Q::Added);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() == 1; }, 5000));
    EXPECT_EQ(sender.enqueueCommand('D', 'L', 100), Q::Merged); // "L" still waits
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes.size() == 2; }, 5000));
    // Both letters of "DL" are out, so there is nothing to merge with and the command goes behind
    // "DS".
    EXPECT_EQ(sender.enqueueCommand('D', 'L', 100), Q::Added);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender.isIdle(); }, 5000));
    QByteArray order;
    for (const Write &w : writes)
        order += w.bytes;
    EXPECT_EQ(order, QByteArray("DLDSDL"));
}

TEST_F(SenderTest, AFullQueueRefusesMore)
{
    using Q = DeviceCommandSender::Queued;
    sender.enqueuePause(10000); // holds everything behind it
    // The pause takes one place and each command two. A capacity of 8 would count 1, 3, 5, 7 and
    // leave one place for "x"; an odd capacity ends exactly full. Changing letters keep the
    // commands from merging.
    size_t queued = 1;
    for (char letter = 'A'; queued + 2 <= DeviceCommandSender::capacity; ++letter, queued += 2)
        ASSERT_EQ(sender.enqueueCommand('X', letter, 0), Q::Added);
    EXPECT_EQ(sender.enqueueCommand('D', 'S', 0), Q::Refused);
    if (queued < DeviceCommandSender::capacity) {
        EXPECT_EQ(sender.enqueue("x"), Q::Added);
    }
    EXPECT_EQ(sender.enqueue("y"), Q::Refused);
    sender.clear();
    EXPECT_EQ(sender.enqueueCommand('D', 'S', 0), Q::Added);
}
