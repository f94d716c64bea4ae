/*
 * Checks that hasSwitch finds a switch only as a whole parameter after a single / or -, in upper
 * or lower case and behind other parameters, and that it passes over the first argument.
 */
#include "service/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, OfflineSwitchIsAWholeParameterInAnyCase)
{
    struct Case
    {
        QStringList args;
        bool expected;
    };
    const Case cases[] = {
        {{"srv", "/Offline"}, true},
        {{"srv", "-offline"}, true},
        {{"srv", "/OFFLINE"}, true},
        {{"srv", "Offline"}, false},
        {{"srv", "/Offline2"}, false},
        {{"srv", "--offline"}, false},
        {{"/Offline"}, false}, // the program's own name is not a switch
        {{"srv", "--home", "/x", "-OffLine"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(hasSwitch(c.args, QStringLiteral("Offline")), c.expected);
    }
}
