/*
 * Checks which command lines hasSwitch takes as containing a given switch, using one table of
 * argument lists, words and expected answers.
 */
#include "platform/settings/command_switch.h"

#include <gtest/gtest.h>

TEST(CommandSwitch, IsAWholeParameterOfSlashOrDashAndTheWordInAnyCase)
{
    struct Case
    {
        QStringList args;
        QString word;
        bool expected;
    };
    // Exactly one slash or dash is taken off and the rest must equal the word, apart from case:
    // "--offline" leaves "-offline" and fails, as "/Offline2" does for its extra digit. The
    // position after the program's name does not matter.
    const Case cases[] = {
        {{"srv", "/Offline"}, "Offline", true},
        {{"srv", "-offline"}, "Offline", true},
        {{"srv", "/OFFLINE"}, "Offline", true},
        {{"srv", "Offline"}, "Offline", false},
        {{"srv", "/Offline2"}, "Offline", false},
        {{"srv", "--offline"}, "Offline", false},
        {{"/Offline"}, "Offline", false}, // the program's own name is not a switch
        {{"srv", "--home", "/x", "-OffLine"}, "Offline", true},
        {{"VeriDane", "/Test"}, "Test", true},
        {{"VeriDane", "-test"}, "Test", true},
        {{"VeriDane", "--home", "/x", "/TEST"}, "Test", true},
        {{"VeriDane", "Test"}, "Test", false},
        {{"VeriDane", "/Tests"}, "Test", false},
        {{"VeriDane", "--Test"}, "Test", false},
        {{"/Test"}, "Test", false},
        {{"VeriDane"}, "Test", false},
    };
    for (const Case &c : cases) {
        // Adds the command line to a failure's message, since the rows share one check.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(hasSwitch(c.args, c.word), c.expected);
    }
}
