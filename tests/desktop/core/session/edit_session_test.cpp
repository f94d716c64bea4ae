#include "database_behind_proxy.h"
#include "desktop/core/options/log_rows.h"
#include "desktop/core/session/edit_session.h"
#include "lost_answer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace desktop;
using testing_support::at;

namespace {

class EditSession : public ::testing::Test, protected testing_support::LogRows
{
protected:
    // A log row written as a dialog writes it: with its check and its undo.
    static SessionWrite logRow(int id)
    {
        return {{"INSERT INTO LOGGING (ID, COMPUTER, DATUM_ZEIT, MELDUNG) VALUES (?, ?, ?, ?)",
                 {id, "PC1", at(3, 10, 12), QStringLiteral("row %1").arg(id)}},
                {"SELECT COUNT(*) FROM LOGGING WHERE ID = ? AND MELDUNG = ?",
                 {id, QStringLiteral("row %1").arg(id)}},
                {"DELETE FROM LOGGING WHERE ID = ?", {id}}};
    }
    // The committed ids, as another attachment sees them.
    QList<int> storedIds()
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        QList<int> ids;
        for (const fb::Row &row : tr.query("SELECT ID FROM LOGGING ORDER BY ID"))
            ids << row[0].toInt();
        return ids;
    }

    testing_support::DatabaseBehindProxy server{fixture};
};

} // namespace

// The server went away and came back while nobody used the link: the next write works at once.
TEST_F(EditSession, FirstActionAfterTheServerCameBackWorks)
{
    TEditSession session(server.database);
    session.execute(logRow(1));
    server.proxy.down();
    server.proxy.up();
    EXPECT_NO_THROW(session.execute(logRow(2)));
    EXPECT_EQ(session.read([](fb::Transaction &t) {
        return t.queryValue("SELECT COUNT(*) FROM LOGGING").toInt();
    }),
              2);
    const SessionResult result = session.commit();
    EXPECT_TRUE(result.stored()) << result.technical.toStdString();
    EXPECT_EQ(storedIds(), (QList<int>{1, 2}));
}

// While the server is away every OK keeps the work and says so; once it is back OK stores it.
TEST_F(EditSession, CommitWhileAwayKeepsTheWork)
{
    TEditSession session(server.database);
    session.execute(logRow(1));
    server.proxy.down();
    for (int tries = 0; tries < 2; ++tries) {
        const SessionResult result = session.commit();
        EXPECT_EQ(result.state, WorkState::Kept);
        EXPECT_TRUE(result.connectionLost);
        EXPECT_TRUE(result.userText().contains("bleiben"));
        EXPECT_FALSE(result.userText().contains("error"));
        EXPECT_TRUE(session.isActive());
    }
    EXPECT_THROW(session.execute(logRow(2)), fb::Error);
    server.proxy.up();
    EXPECT_TRUE(session.commit().stored());
    EXPECT_EQ(storedIds(), QList<int>{1});
}

// A commit whose answer never came: the work is on the server. A retried OK finds it there and
// neither stores it twice nor reports a failure; Cancel takes it back.
TEST_F(EditSession, CommitWithALostAnswerIsResolvedByReadingBack)
{
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "OK again" : "Cancel");
        {
            fb::Transaction clean = fixture.database().begin();
            clean.execute("DELETE FROM LOGGING");
            clean.commit();
        }
        TEditSession session(server.database);
        session.execute(logRow(1));
        session.execute(logRow(2));
        SessionResult result;
        testing_support::LoseTheAnswer(server.proxy, [&] { result = session.commit(); });
        EXPECT_EQ(result.state, WorkState::Kept);
        EXPECT_TRUE(result.outcomeUnknown);
        EXPECT_FALSE(result.userText().isEmpty());
        EXPECT_EQ(storedIds(), (QList<int>{1, 2})); // done on the server all the same
        server.proxy.up();
        if (retry) {
            result = session.commit();
            EXPECT_TRUE(result.stored()) << result.userText().toStdString();
            EXPECT_EQ(storedIds(), (QList<int>{1, 2}));
        } else {
            result = session.rollback();
            EXPECT_EQ(result.state, WorkState::Discarded) << result.userText().toStdString();
            EXPECT_TRUE(storedIds().isEmpty());
        }
        EXPECT_FALSE(session.isActive());
    }
}

// A commit that never reached the server: the retry finds nothing and writes everything again.
TEST_F(EditSession, CommitThatNeverArrivedIsWrittenAgain)
{
    TEditSession session(server.database);
    session.execute(logRow(1));
    session.execute("UPDATE LOGGING SET MELDUNG = 'changed' WHERE ID = 1");
    server.proxy.down();
    EXPECT_EQ(session.commit().state, WorkState::Kept);
    server.proxy.up();
    EXPECT_TRUE(session.commit().stored());
    EXPECT_EQ(storedIds(), QList<int>{1});
    fb::Database other = fixture.connectAgain();
    EXPECT_EQ(other.begin().queryValue("SELECT MELDUNG FROM LOGGING WHERE ID = 1").toString(),
              "changed");
}

// What the user did can no longer be written (another desktop took the key meanwhile): the
// user is told it is not stored, and the session goes on from what is stored.
TEST_F(EditSession, WorkTheDatabaseNoLongerTakesIsReportedLost)
{
    TEditSession session(server.database);
    session.execute(logRow(7));
    server.proxy.down();
    addLogging(7, at(3, 10, 13), "other desktop");
    server.proxy.up();
    const SessionResult result = session.commit();
    EXPECT_EQ(result.state, WorkState::Lost);
    EXPECT_TRUE(result.userText().contains("nicht gespeichert"));
    EXPECT_TRUE(session.commit().stored()); // nothing left to store
    fb::Database other = fixture.connectAgain();
    EXPECT_EQ(other.begin().queryValue("SELECT MELDUNG FROM LOGGING WHERE ID = 7").toString(),
              "other desktop");
}

// Updates have no check, only an undo that writes back the values from before them. The answer
// to their commit is lost and the user cancels: each is taken back, the last first, so the row
// is as it was before the session.
TEST_F(EditSession, CancelAfterALostAnswerTakesBackUpdatesWithoutACheck)
{
    addLogging(1, at(3, 10, 12), "before");
    const auto update = [](const QString &to, const QString &from) {
        const QString sql = "UPDATE LOGGING SET MELDUNG = ? WHERE ID = 1";
        return SessionWrite{{sql, {to}}, {}, {sql, {from}}};
    };
    TEditSession session(server.database);
    session.execute(update("first", "before"));
    session.execute(update("second", "first"));
    SessionResult result;
    testing_support::LoseTheAnswer(server.proxy, [&] { result = session.commit(); });
    ASSERT_TRUE(result.outcomeUnknown);
    fb::Database other = fixture.connectAgain();
    const auto stored = [&] {
        fb::Transaction look = other.begin();
        return look.queryValue("SELECT MELDUNG FROM LOGGING WHERE ID = 1").toString();
    };
    EXPECT_EQ(stored(), "second"); // done on the server all the same
    server.proxy.up();
    result = session.rollback();
    EXPECT_EQ(result.state, WorkState::Discarded) << result.userText().toStdString();
    EXPECT_TRUE(result.userText().isEmpty());
    EXPECT_EQ(stored(), "before");
}

// A read that meets a lost link is tried once more on a fresh link, and no more than that.
TEST_F(EditSession, AReadIsTriedTwiceWhenTheLinkIsLost)
{
    TEditSession session(server.database);
    int calls = 0;
    EXPECT_THROW(session.read([&](fb::Transaction &) -> int {
        ++calls;
        throw fb::Error("connection lost", 0, 0, true);
    }),
                 fb::Error);
    EXPECT_EQ(calls, 2);
}

// The answer to a commit is lost and the server is back at once: the same OK tries once more
// on one fresh link, finds the work stored and reports it stored.
TEST_F(EditSession, ACommitWhoseAnswerIsLostIsTriedOnceMoreOnAFreshLink)
{
    TEditSession session(server.database);
    session.execute(logRow(1));
    const int links = server.proxy.acceptedCount();
    const qint64 before = server.proxy.swallowedBytes();
    server.proxy.swallow();
    std::jthread watcher([&](std::stop_token stop) {
        while (!stop.stop_requested() && server.proxy.swallowedBytes() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server.proxy.pass();
        server.proxy.dropLinks();
    });
    const SessionResult result = session.commit();
    watcher.join();
    EXPECT_TRUE(result.stored()) << result.userText().toStdString();
    EXPECT_EQ(server.proxy.acceptedCount(), links + 1);
    EXPECT_EQ(storedIds(), QList<int>{1});
}
