/*
 * Checks how received text is cut into messages at each semicolon. What follows the last semicolon
 * stays in Pending and is put before the next text, until Reset or an excessive length drops it.
 */
#include "desktop/core/link/received_text_cutter.h"

#include <gtest/gtest.h>

using desktop::TReceivedTextCutter;

TEST(ReceivedTextCutter, MessageSplitOverTwoFramesIsQueuedOnce)
{
    TReceivedTextCutter cutter;
    EXPECT_EQ(cutter.Cut("1,Update,State,Online;2,Upd"), QStringList({"1,Update,State,Online"}));
    EXPECT_EQ(cutter.Pending(), "2,Upd");
    EXPECT_EQ(cutter.Cut("ate,Memory,5;"), QStringList({"2,Update,Memory,5"}));
    EXPECT_TRUE(cutter.Pending().isEmpty());
}

TEST(ReceivedTextCutter, TwoSemicolonsGiveTwoEmptyMessages)
{
    TReceivedTextCutter cutter;
    // Each semicolon ends a message, even when nothing stands before it.
    EXPECT_EQ(cutter.Cut(";;"), QStringList({"", ""}));
}

TEST(ReceivedTextCutter, TextWithoutSemicolonWaits)
{
    TReceivedTextCutter cutter;
    EXPECT_TRUE(cutter.Cut(" 0,Update").isEmpty());
    EXPECT_EQ(cutter.Pending(), " 0,Update"); // nothing is trimmed
}

TEST(ReceivedTextCutter, ANewConnectionForgetsTheFragment)
{
    TReceivedTextCutter cutter;
    cutter.Cut("0,Update,Mem");
    cutter.Reset();
    EXPECT_EQ(cutter.Cut("1,Update,Memory,7;"), QStringList({"1,Update,Memory,7"}));
}

TEST(ReceivedTextCutter, OverlongFragmentIsDropped)
{
    TReceivedTextCutter cutter;
    const QString chunk(1000, u'x');
    for (int i = 0; i < 66; ++i) { // 66000 characters without ';'
        EXPECT_TRUE(cutter.Cut(chunk).isEmpty());
    }
    EXPECT_TRUE(cutter.Pending().isEmpty());
    // "tail" comes out without any x before it, so the dropped fragment left nothing behind and
    // the cutter goes on working.
    EXPECT_EQ(cutter.Cut("tail;0,Update,Memory,1;"), QStringList({"tail", "0,Update,Memory,1"}));
}
