/*
 * Checks how hasSwitch finds a command-line switch. Each row pairs an argument list with the
 * expected answer, and the one parameterised test asks for "Test" every time.
 */
#include "desktop/core/app/command_switches.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase
{
    QStringList arguments;
    bool expected;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase>
{};

TEST_P(SwitchTest, WholeParameterOfSlashOrDashAndTheWordInAnyCase)
{
    EXPECT_EQ(desktop::hasSwitch(GetParam().arguments, QStringLiteral("Test")),
              GetParam().expected);
}

// Exactly one slash or dash must stand before the word, so "--Test" and "/Tests" fail. The search
// goes on past other arguments, as with "/TEST" in fourth place.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchTest,
                         ::testing::Values(SwitchCase{{"VeriDane", "/Test"}, true},
                                           SwitchCase{{"VeriDane", "-test"}, true},
                                           SwitchCase{{"VeriDane", "--home", "/x", "/TEST"}, true},
                                           SwitchCase{{"VeriDane", "Test"}, false},
                                           SwitchCase{{"VeriDane", "/Tests"}, false},
                                           SwitchCase{{"VeriDane", "--Test"}, false},
                                           SwitchCase{{"/Test"}, false}, // the program itself
                                           SwitchCase{{"VeriDane"}, false}));

} // namespace
