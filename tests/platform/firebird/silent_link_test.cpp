// A link to the server that stays open but goes silent, through a proxy that stops forwarding.

#include "pausable_tcp_proxy.h"
#include "platform/firebird/database.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using testing_support::PausableTcpProxy;
using testing_support::TestDatabase;

namespace {

using namespace std::chrono_literals;

class SilentLink : public ::testing::Test
{
protected:
    SilentLink()
        : proxy(quint16(fixture.settings().database.port))
    {
        EXPECT_TRUE(proxy.start());
        params = fixture.params();
        params.server = QStringLiteral("127.0.0.1");
        params.port = proxy.port();
        params.connectTimeoutSeconds = 2;
    }

    static QString countDevices(fb::Database &db)
    {
        fb::Transaction tr = db.begin();
        return tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM VERIDANE")).toString();
    }

    TestDatabase fixture;
    PausableTcpProxy proxy;
    fb::ConnectionParams params;
};

} // namespace

TEST_F(SilentLink, AbortFromAnotherThreadEndsACallBlockedOnTheLink)
{
    fb::Database db(params);
    ASSERT_EQ(countDevices(db), QStringLiteral("0"));
    proxy.pause();
    auto blocked = std::async(std::launch::async, [&]() -> QString {
        try {
            return countDevices(db);
        } catch (const fb::Error &e) {
            return e.connectionLost() ? QStringLiteral("lost") : e.message();
        }
    });
    EXPECT_EQ(blocked.wait_for(1500ms), std::future_status::timeout); // it waits on the silence
    QElapsedTimer aborting;
    aborting.start();
    db.abort();
    EXPECT_LT(aborting.elapsed(), 1000); // abort itself never waits on the link
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), QStringLiteral("lost"));

    proxy.resume();
    EXPECT_EQ(countDevices(db), QStringLiteral("0")); // the next use connects again
}

TEST_F(SilentLink, ConnectingOverASilentLinkGivesUpAfterTheConnectTimeout)
{
    proxy.pause();
    fb::Database db(params);
    QElapsedTimer connecting;
    connecting.start();
    EXPECT_THROW(db.open(), fb::Error);
    EXPECT_LT(connecting.elapsed(), 15000);
    EXPECT_GE(connecting.elapsed(), 1500);
    proxy.resume();
    db.open();
    EXPECT_TRUE(db.isOpen());
}

TEST(FirebirdAbort, AbortWithoutAnAttachmentDoesNothing)
{
    fb::Database db(fb::ConnectionParams{});
    db.abort();
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SilentLink, AbortLeavesAGoodbyeThatGetsNoAnswerToEndByItself)
{
    fb::Database db(params);
    ASSERT_EQ(countDevices(db), QStringLiteral("0"));
    proxy.pause();
    auto closing = std::async(std::launch::async, [&]() -> bool {
        try {
            db.close();
            return true;
        } catch (const fb::Error &) {
            return false;
        }
    });
    EXPECT_EQ(closing.wait_for(1500ms), std::future_status::timeout);
    QElapsedTimer aborting;
    aborting.start();
    db.abort();
    EXPECT_LT(aborting.elapsed(), 1000);
    EXPECT_EQ(closing.wait_for(1500ms), std::future_status::timeout); // still waiting
    proxy.resume();
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(closing.get());
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(countDevices(db), QStringLiteral("0"));
}

// A stop may abort just as the worker's goodbye ends: the client library must never be asked
// to cancel on a link whose detach has freed it (it crashed on a freed mutex).
TEST_F(SilentLink, AbortRacingAGoodbyeLeavesTheDatabaseClosed)
{
    fb::Database db(params);
    for (int round = 0; round < 40; ++round) {
        ASSERT_EQ(countDevices(db), QStringLiteral("0")) << round;
        std::atomic<bool> closed{false};
        std::thread closer([&] {
            try {
                db.close();
            } catch (const fb::Error &) {
                // Cut off by the abort: the attachment is gone all the same.
            }
            closed = true;
        });
        while (!closed)
            db.abort();
        closer.join();
        EXPECT_FALSE(db.isOpen()) << round;
    }
}
