/*
 * Raises stop signals in the test process and checks that SignalWatcher reports them through
 * stopRequested, from the event loop and not from within the signal handler. A watcher has to
 * exist before a signal is raised, since the default action of these signals ends the process.
 * QSignalSpy::wait runs the event loop, so nothing is reported until a test calls it.
 */
#include "platform/service_host/signal_watcher.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class SignalWatcherTest : public ::testing::TestWithParam<int>
{};

// Passing no new action makes sigaction a pure query, so looking at the handler does not change
// it.
sighandler_t currentHandler(int signalNumber)
{
    struct sigaction action = {};
    ::sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

TEST_P(SignalWatcherTest, SignalRaisedBeforeTheEventLoopRunsIsReportedOnce)
{
    const int signalNumber = GetParam();
    SignalWatcher watcher;
    QSignalSpy spy(&watcher, &SignalWatcher::stopRequested);

    ASSERT_EQ(std::raise(signalNumber), 0);
    // raise returns after the handler has run, so a report sent straight from the handler would
    // already be counted here.
    EXPECT_EQ(spy.count(), 0) << "reported outside the event loop";

    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
    // Runs the event loop for another 100 ms to show that the one signal is not reported again.
    EXPECT_FALSE(spy.wait(100));
}

TEST_P(SignalWatcherTest, PreviousHandlerComesBackAfterTheWatcher)
{
    const int signalNumber = GetParam();
    // Ignoring the signal serves as a marker that can be recognised afterwards. The handler found
    // here is put back at the end, so later tests start from the same state.
    const sighandler_t before = ::signal(signalNumber, SIG_IGN);
    {
        SignalWatcher watcher;
        EXPECT_NE(currentHandler(signalNumber), SIG_IGN);
    }
    EXPECT_EQ(currentHandler(signalNumber), SIG_IGN);
    ::signal(signalNumber, before);
}

INSTANTIATE_TEST_SUITE_P(StopSignals, SignalWatcherTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT), [](const auto &info) {
                             switch (info.param) {
                             case SIGTERM:
                                 return "SIGTERM";
                             case SIGINT:
                                 return "SIGINT";
                             case SIGHUP:
                                 return "SIGHUP";
                             // Stands for SIGQUIT alone. A further signal in the list needs its
                             // own case, or two tests would get the same name.
                             default:
                                 return "SIGQUIT";
                             }
                         });

TEST(SignalWatcher, SeveralSignalsAreReportedInOrder)
{
    SignalWatcher watcher;
    QSignalSpy spy(&watcher, &SignalWatcher::stopRequested);

    std::raise(SIGINT);
    std::raise(SIGTERM);

    EXPECT_TRUE(spy.wait(5000));
    // The first wait may return with one report or with both. The loop goes on until there are
    // two, or until a second passes without a new one.
    while (spy.count() < 2 && spy.wait(1000)) {
    }
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGINT);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGTERM);
}

} // namespace
