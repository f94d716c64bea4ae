/*
 * Checks how failures to accept a client are thinned out for the log. Times in milliseconds are
 * passed in, so no test has to wait: failed() gives a line or nothing, and accepted() ends a run
 * of failures with one closing line.
 */
#include "service/message_server/accept_failure_log.h"

#include <gtest/gtest.h>

namespace {

const QString noDescriptor = QStringLiteral("Too many open files");

} // namespace

TEST(AcceptFailureLog, FirstFailureAtOnceThenAtMostOneLinePerIntervalWithItsCount)
{
    AcceptFailureLog log(60000);
    const auto first = log.failed(noDescriptor, 1000);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith(QStringLiteral("Accept failed: Too many open files;")));
    // Retries every half second for almost a minute: silent.
    for (qint64 t = 1500; t < 61000; t += 500)
        EXPECT_FALSE(log.failed(noDescriptor, t)) << t;
    // 1500 to 60500 in steps of 500 makes 119 silent failures, and this one is the 120th.
    const auto summary = log.failed(noDescriptor, 61000);
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, QStringLiteral("Accept failed: Too many open files (120 more times)"));
    EXPECT_FALSE(log.failed(noDescriptor, 61500));
}

TEST(AcceptFailureLog, AcceptAfterARunSaysSoOnceAndTheNextRunIsToldAtOnce)
{
    AcceptFailureLog log(60000);
    EXPECT_FALSE(log.accepted()) << "no failure, nothing to tell";
    ASSERT_TRUE(log.failed(noDescriptor, 0));
    EXPECT_FALSE(log.failed(noDescriptor, 500));
    EXPECT_FALSE(log.failed(noDescriptor, 1000));
    // The count takes in the first failure, which was told at once: 0, 500 and 1000.
    EXPECT_EQ(log.accepted(), QStringLiteral("Accepting clients again after 3 failed attempts"));
    EXPECT_FALSE(log.accepted());
    EXPECT_TRUE(log.failed(noDescriptor, 1500)) << "a new run";
}
