/*
 * Checks the transaction rules the rest of a program can build on: what a transaction sees of
 * others' work, how it ends, and how long a prepared statement lives. The fixture commits a table
 * T with the single row (1, 10), and the tests change or read that row through one or two
 * attachments. Where a test needs a rival, connectAgain supplies a second attachment to the same
 * database.
 */
#include "test_environment.h"

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

class FirebirdTransactions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)"));
        tr.commit();
        // The row needs a second transaction, because Firebird lets data go into a new table only
        // after the CREATE has been committed.
        fb::Transaction fill = fixture.database().begin();
        fill.execute(QStringLiteral("INSERT INTO T (ID, V) VALUES (1, 10)"));
        fill.commit();
    }

    // Reads within the caller's transaction, so the answer depends on that transaction's isolation
    // and includes its own uncommitted changes.
    int valueSeenBy(fb::Transaction &tr)
    {
        return tr.queryValue(QStringLiteral("SELECT V FROM T WHERE ID = 1")).toInt();
    }

    TestDatabase fixture;
};

} // namespace

TEST_F(FirebirdTransactions, ReadCommittedSeesAnothersCommitSnapshotDoesNot)
{
    fb::Database other = fixture.connectAgain();
    fb::Transaction readCommitted = fixture.database().begin({fb::Isolation::ReadCommitted});
    // The snapshot has to begin before the writer commits, otherwise it would rightly see 20 as
    // well.
    fb::Transaction snapshot = fixture.database().begin({fb::Isolation::Snapshot});
    EXPECT_EQ(valueSeenBy(readCommitted), 10);
    EXPECT_EQ(valueSeenBy(snapshot), 10);

    fb::Transaction writer = other.begin();
    writer.execute(QStringLiteral("UPDATE T SET V = 20 WHERE ID = 1"));
    EXPECT_EQ(valueSeenBy(readCommitted), 10); // not yet committed
    writer.commit();

    EXPECT_EQ(valueSeenBy(readCommitted), 20);
    EXPECT_EQ(valueSeenBy(snapshot), 10);
}

TEST_F(FirebirdTransactions, SeveralRunAtOnceOnOneAttachment)
{
    fb::Database &db = fixture.database();
    fb::Transaction a = db.begin();
    fb::Transaction b = db.begin();
    a.execute(QStringLiteral("INSERT INTO T (ID, V) VALUES (2, 1)"));
    b.execute(QStringLiteral("INSERT INTO T (ID, V) VALUES (3, 1)"));
    a.rollback();
    b.commit();
    fb::Transaction check = db.begin();
    // Row 1 from SetUp and row 3 from b remain; row 2 went with the rollback of a, which left b
    // untouched.
    EXPECT_EQ(check.queryValue(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
}

TEST_F(FirebirdTransactions, ReadOnlyRefusesWrites)
{
    fb::Transaction tr = fixture.database().begin({fb::Isolation::ReadCommitted, true});
    EXPECT_THROW(tr.execute(QStringLiteral("UPDATE T SET V = 0")), fb::Error);
}

TEST_F(FirebirdTransactions, LockConflictWaitsForTheTimeOutThenFails)
{
    fb::Database other = fixture.connectAgain();
    fb::Transaction first = fixture.database().begin();
    first.execute(QStringLiteral("UPDATE T SET V = 11 WHERE ID = 1"));
    // The last option bounds the wait for a lock. The first transaction stays open to the end of
    // the test, so the row cannot come free and the wait has to end in an error.
    fb::Transaction second = other.begin({fb::Isolation::ReadCommitted, false, 1});
    try {
        second.execute(QStringLiteral("UPDATE T SET V = 12 WHERE ID = 1"));
        FAIL() << "the locked row was written";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("lock"))) << e.what();
    }
}

TEST_F(FirebirdTransactions, UncommittedWorkIsRolledBackAtScopeEnd)
{
    {
        // The inner block ends without a commit, so the destructor has to undo the update before
        // the check below begins.
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("UPDATE T SET V = 99 WHERE ID = 1"));
    }
    fb::Transaction check = fixture.database().begin();
    EXPECT_EQ(valueSeenBy(check), 10);
}

TEST_F(FirebirdTransactions, UseAfterCommitIsAClearError)
{
    fb::Transaction tr = fixture.database().begin();
    tr.commit();
    EXPECT_FALSE(tr.isActive());
    // The statement itself is valid, so the error can come only from the finished transaction.
    EXPECT_THROW(tr.execute(QStringLiteral("SELECT 1 FROM RDB$DATABASE")), fb::Error);
}

TEST_F(FirebirdTransactions, CachedStatementServesLaterTransactionsAndOutlivesAReopen)
{
    fb::Database &db = fixture.database();
    const QString sql = QStringLiteral("UPDATE T SET V = V + ? WHERE ID = 1");
    fb::Transaction first = db.begin();
    fb::Statement &statement = first.prepareCached(sql);
    statement.execute(first, {1});
    first.commit();

    fb::Transaction second = db.begin();
    // The same address shows that the statement was taken from the cache, not prepared again.
    EXPECT_EQ(&second.prepareCached(sql), &statement);
    statement.execute(second, {1});
    second.commit();

    db.close(); // the kept statements go with the attachment
    fb::Transaction third = db.begin();
    // After the close the old reference must not be used any more, so the statement is asked for
    // anew. The begin above has attached again without an explicit open.
    third.prepareCached(sql).execute(third, {1});
    // 10 from SetUp plus one from each of the three transactions, the last of them not yet
    // committed.
    EXPECT_EQ(valueSeenBy(third), 13);
    third.commit();
}
