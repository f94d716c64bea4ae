/*
 * Checks the log output over TCP with real viewers on the loopback address: they are counted when
 * they connect, dropped when they leave or fall too far behind, and served independently of each
 * other.
 */
#include "log_test_support.h"
#include "platform/logging/log_broadcaster.h"

#include <gtest/gtest.h>

using namespace logging_test;

namespace {

TEST(LogBroadcaster, ViewersThatHangUpAreRemoved)
{
    // Port 0 lets the system pick a free port, which output.port() then reports.
    logging::LogBroadcaster output("127.0.0.1", 0);
    {
        LogViewer first(output.port());
        LogViewer second(output.port());
        ASSERT_TRUE(waitFor([&] { return output.viewerCount() == 2; }));
    }
    EXPECT_TRUE(waitFor([&] { return output.viewerCount() == 0; }));
    output.publish("noch da\r\n");
}

TEST(LogBroadcaster, ViewerBeyondTheBoundIsDisconnectedWhileOthersGoOn)
{
    logging::LogBroadcaster output("127.0.0.1", 0, 64 * 1024);
    // A small receive buffer lets the kernel take in little for this viewer, so its unread lines
    // soon pile up in the broadcaster.
    LogViewer stalled(output.port(), 4096);
    LogViewer reader(output.port());
    ASSERT_TRUE(waitFor([&] { return output.viewerCount() == 2; }));

    // The reader takes each block before the next comes, so its queue stays small.
    const std::string line = std::string(98, 'x') + "\r\n";
    // A block is 100 lines of 100 bytes, 10000 in all and well under the 65536 allowed. The whole
    // run is 10 million bytes, far more than the stalled viewer may leave waiting.
    for (int block = 0; block < 1000; ++block) {
        for (int i = 0; i < 100; ++i)
            output.publish(line);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(reader.readLine(), line) << "block " << block;
    }

    EXPECT_TRUE(stalled.waitForClose());
    EXPECT_TRUE(waitFor([&] { return output.viewerCount() == 1; }));
}

TEST(LogBroadcaster, ListensOnlyOnANumericAddress)
{
    EXPECT_THROW(logging::LogBroadcaster("localhost", 0), logging::LogOutputError);
}

} // namespace
