#include "service/message_server/kept_listener.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using msgserver::KeptListener;

namespace {

constexpr int quickRetryMs = 50;

// A port held by another listening socket: listening fails, says so once, retries quietly and
// says when it works once the port is free again.
TEST(KeptListener, PortInUseIsToldOnceRetriedQuietlyAndTakenOnceFree)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    const int port = holder.serverPort();
    int accepted = 0;
    KeptListener listener(
        quickRetryMs, quickRetryMs, [&](int) { ++accepted; }, [port] { return port; });
    QSignalSpy failed(&listener, &KeptListener::listenFailed);
    QSignalSpy stillFails(&listener, &KeptListener::listenStillFails);
    QSignalSpy warnings(&listener, &KeptListener::warning);

    EXPECT_FALSE(listener.listen());
    // Told through the event loop, after the caller has its answer.
    EXPECT_EQ(failed.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stillFails.count() >= 2; }, 10000));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(
        failed.at(0).at(0).toString().startsWith(QStringLiteral("Listen on port %1: ").arg(port)));
    EXPECT_EQ(stillFails.at(0).at(0), failed.at(0).at(0));
    EXPECT_EQ(warnings.count(), 0);

    holder.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warnings.count() == 1; }, 10000));
    EXPECT_EQ(warnings.at(0).at(0).toString(),
              QStringLiteral("Listening on port %1 now").arg(port));
    EXPECT_TRUE(listener.isListening());
    EXPECT_EQ(listener.serverPort(), port);
    EXPECT_EQ(failed.count(), 1);
}

TEST(KeptListener, CloseEndsTheRetries)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    const int port = holder.serverPort();
    KeptListener listener(
        quickRetryMs, quickRetryMs, [](int) {}, [port] { return port; });
    QSignalSpy stillFails(&listener, &KeptListener::listenStillFails);
    QSignalSpy warnings(&listener, &KeptListener::warning);

    EXPECT_FALSE(listener.listen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stillFails.count() >= 1; }, 10000));
    listener.close();
    holder.close();
    const int told = stillFails.count();
    QTest::qWait(10 * quickRetryMs);
    EXPECT_FALSE(listener.isListening());
    EXPECT_EQ(warnings.count(), 0);
    // At most one retry was already on its way when close() came.
    EXPECT_LE(stillFails.count(), told + 1);
}

} // namespace
