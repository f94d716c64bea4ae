/*
 * Checks the bounded queue that holds database writes until they are written. Rows are pushed at
 * the end and read from the front as a batch that stays queued; the sequence number of its last
 * row then either removes the batch or counts a failed attempt. Because rows can be pushed out in
 * between, these calls go by sequence and not by position.
 */
#include "service/database_outbox.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

DatabaseWrite row(const QString &what)
{
    // The write itself is left empty; these tests tell rows apart by what alone.
    return {what, {}};
}

QStringList names(const QList<DatabaseOutbox::Entry> &entries)
{
    QStringList out;
    for (const DatabaseOutbox::Entry &e : entries)
        out << e.write.what;
    return out;
}

DatabaseOutbox filled(qsizetype capacity, const QStringList &rows)
{
    DatabaseOutbox box(capacity);
    for (const QString &r : rows)
        box.push(row(r));
    return box;
}

} // namespace

TEST(DatabaseOutbox, HandsOutRowsOldestFirstAndKeepsThemUntilWritten)
{
    DatabaseOutbox box = filled(10, {"a", "b", "c", "d"});
    const auto batch = box.front(3);
    EXPECT_EQ(names(batch), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(box.size(), 4); // handed out, not taken
    EXPECT_EQ(names(box.front(10)), (QStringList{"a", "b", "c", "d"}));
    // Removes the rows up to and including this sequence: c's number takes a, b and c and leaves
    // d.
    box.remove(batch.last().sequence);
    EXPECT_EQ(names(box.front(10)), QStringList{"d"});
    box.push(row("e"));
    EXPECT_EQ(names(box.front(10)), (QStringList{"d", "e"}));
    EXPECT_LT(batch.first().sequence, batch.last().sequence);
}

TEST(DatabaseOutbox, AFullOutboxDropsItsOldestRowsAndCountsThem)
{
    struct Case
    {
        const char *what;
        qsizetype capacity;
        QStringList pushed;
        QStringList kept;
        quint64 dropped;
    };
    const Case cases[] = {
        {"below the bound", 3, {"a", "b"}, {"a", "b"}, 0},
        {"at the bound", 3, {"a", "b", "c"}, {"a", "b", "c"}, 0},
        {"one over", 3, {"a", "b", "c", "d"}, {"b", "c", "d"}, 1},
        {"far over", 2, {"a", "b", "c", "d", "e"}, {"d", "e"}, 3},
        {"a bound of one", 1, {"a", "b"}, {"b"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DatabaseOutbox box(c.capacity);
        int full = 0;
        for (const QString &r : c.pushed)
            full += box.push(row(r)) ? 1 : 0;
        // Asking for more rows than there are returns those there are.
        EXPECT_EQ(names(box.front(100)), c.kept);
        EXPECT_EQ(box.dropped(), c.dropped);
        EXPECT_EQ(quint64(full), c.dropped); // each push that dropped said so
        EXPECT_LE(box.size(), c.capacity);
    }
}

TEST(DatabaseOutbox, RowsPushedOutWhileBeingWrittenAreNotRemovedTwice)
{
    DatabaseOutbox box = filled(3, {"a", "b", "c"});
    const auto batch = box.front(2); // a and b go to the database
    box.push(row("d"));              // a is pushed out meanwhile
    box.push(row("e"));              // and b
    // b's number is older than that of any row left, so nothing goes; removing two rows by count
    // would lose c and d.
    box.remove(batch.last().sequence);
    EXPECT_EQ(names(box.front(10)), (QStringList{"c", "d", "e"}));
    EXPECT_EQ(box.dropped(), 2u);
}

TEST(DatabaseOutbox, FailedAttemptsAreCountedPerRow)
{
    DatabaseOutbox box = filled(10, {"a", "b", "c"});
    const auto first = box.front(2);
    EXPECT_EQ(box.failed(first.last().sequence), 1); // a and b, not c
    const auto again = box.front(3);
    EXPECT_EQ(again[0].attempts, 1);
    EXPECT_EQ(again[1].attempts, 1);
    EXPECT_EQ(again[2].attempts, 0);
    // The number of a reaches a alone, so its count goes to 2 while b stays at 1.
    EXPECT_EQ(box.failed(again[0].sequence), 2);
    box.remove(again[0].sequence);
    EXPECT_EQ(box.front(1).first().attempts, 1); // b keeps its own count
}

TEST(DatabaseOutbox, AnEmptyOutboxHandsOutNothing)
{
    DatabaseOutbox box(5);
    EXPECT_TRUE(box.front(3).isEmpty());
    // No row has sequence 42: removing it does nothing and failing it reports 0 attempts.
    box.remove(42);
    EXPECT_EQ(box.failed(42), 0);
    EXPECT_TRUE(box.isEmpty());
}
