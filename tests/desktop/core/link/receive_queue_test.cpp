/*
 * Checks the queue that holds received messages until the window takes them, without using a
 * second thread. Enqueue adds messages, MoveBatch moves up to thirty of them into an empty batch
 * and TakeBatch hands that batch out, so each cycle needs the move before the take. The tests also
 * cover the bound on waiting bytes and the discarding of everything queued.
 */
#include "desktop/core/link/receive_queue.h"

#include <gtest/gtest.h>

using desktop::TReceiveQueue;

namespace {

// The running number makes lost, doubled or swapped messages visible: numbered(10, 30) gives the
// messages 30 to 39.
QStringList numbered(int count, int from = 0)
{
    QStringList messages;
    for (int i = from; i < from + count; ++i) {
        messages << QStringLiteral("%1,Update,Memory,1").arg(i);
    }
    return messages;
}

} // namespace

TEST(ReceiveQueue, SeventyFiveMessagesGoOutAsThirtyThirtyFifteen)
{
    TReceiveQueue queue;
    ASSERT_TRUE(queue.Enqueue(numbered(75)));
    QList<qsizetype> sizes;
    QStringList all;
    // One cycle more than needed: the fourth finds nothing and must give an empty batch.
    for (int cycle = 0; cycle < 4; ++cycle) {
        queue.MoveBatch();
        const QStringList batch = queue.TakeBatch();
        if (!batch.isEmpty()) {
            sizes << batch.size();
        }
        all << batch;
    }
    EXPECT_EQ(sizes, QList<qsizetype>({30, 30, 15}));
    EXPECT_EQ(all, numbered(75));
}

TEST(ReceiveQueue, NewBatchOnlyAfterThePreviousWasTaken)
{
    TReceiveQueue queue;
    ASSERT_TRUE(queue.Enqueue(numbered(40)));
    // The return value is the number still waiting after the move: 40 - 30 = 10.
    EXPECT_EQ(queue.MoveBatch(), 10);
    EXPECT_EQ(queue.MoveBatch(), 10); // batch still there: nothing moves
    EXPECT_EQ(queue.BatchCount(), 30);
    EXPECT_EQ(queue.TakeBatch(), numbered(30));
    EXPECT_EQ(queue.MoveBatch(), 0);
    EXPECT_EQ(queue.TakeBatch(), numbered(10, 30));
}

TEST(ReceiveQueue, BacklogCountAfterEachMove)
{
    TReceiveQueue queue;
    ASSERT_TRUE(queue.Enqueue(numbered(131)));
    EXPECT_GT(queue.MoveBatch(), TReceiveQueue::BacklogWarning); // 101: worth the log line
    queue.TakeBatch();
    // The taken batch made room for the next thirty: 101 - 30 = 71.
    EXPECT_EQ(queue.MoveBatch(), 71);
}

TEST(ReceiveQueue, WaitEndsWhenMessagesArrive)
{
    TReceiveQueue queue;
    ASSERT_TRUE(queue.Enqueue({"x"}));
    const auto start = std::chrono::steady_clock::now();
    queue.WaitForMessages(std::chrono::minutes(1));
    // A message is already waiting, so the call must return at once. The 30 seconds leave room for
    // a slow machine and still tell this from the full minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ReceiveQueue, PastTheBoundNothingMoreIsQueuedUntilTheWindowTookSome)
{
    TReceiveQueue queue;
    const QString message = QStringLiteral("0,Update,Value,1,7.250");
    // The division rounds down, so this many messages stay within the bound and one more would
    // pass it.
    const qsizetype fit = TReceiveQueue::MaxWaitingBytes / TReceiveQueue::MessageCost(message);
    ASSERT_TRUE(queue.Enqueue(QStringList(fit, message)));
    EXPECT_LE(queue.WaitingBytes(), TReceiveQueue::MaxWaitingBytes);
    EXPECT_FALSE(queue.Enqueue({message}));
    EXPECT_EQ(queue.WaitingCount(), fit); // the refused message is not queued

    queue.MoveBatch();
    EXPECT_EQ(queue.TakeBatch().size(), TReceiveQueue::BatchSize);
    EXPECT_TRUE(queue.Enqueue({message})); // room again
    EXPECT_EQ(queue.WaitingCount(), fit - TReceiveQueue::BatchSize + 1);
}

TEST(ReceiveQueue, DiscardForgetsTheWaitingMessagesAndTheBatch)
{
    TReceiveQueue queue;
    ASSERT_TRUE(queue.Enqueue(numbered(45)));
    queue.MoveBatch();
    // Counts both places: 30 messages in the batch and 15 still waiting.
    EXPECT_EQ(queue.Discard(), 45);
    EXPECT_EQ(queue.WaitingCount(), 0);
    EXPECT_EQ(queue.WaitingBytes(), 0);
    EXPECT_TRUE(queue.TakeBatch().isEmpty());
    ASSERT_TRUE(queue.Enqueue(numbered(1)));
    // The byte count starts from zero again, so it equals the cost of this single message.
    EXPECT_EQ(queue.WaitingBytes(), TReceiveQueue::MessageCost(numbered(1).first()));
}
