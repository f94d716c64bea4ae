/*
 * Checks the text of the lines the simulated device prints: the date line, the input lines, whole
 * blocks and the memory answer. Fields stand at fixed columns, so the tests compare complete lines
 * and also single positions. Lines are Latin-1 bytes without a line end, in which the degree sign
 * is the one byte B0.
 */
#include "case_name.h"
#include "tools/sim/controller/display_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayLines, DateLineHasTimeWeekdayAndDateAtTheirPositions)
{
    // 5 March 2025 is a Wednesday.
    const QDateTime clock(QDate(2025, 3, 5), QTime(14, 5, 59));
    // The 59 seconds are dropped, not rounded up to 14:06.
    const QByteArray line = display_lines::dateLine(clock);

    EXPECT_EQ(line, "E14:05    Mi, 05.03.");
    EXPECT_GT(line.size(), 12);
    EXPECT_EQ(line.at(3), ':');
    EXPECT_EQ(line.at(6), ' ');
    EXPECT_EQ(line.mid(14, 6), "05.03.");
}

TEST(DisplayLines, DateLineNamesEveryWeekday)
{
    const char *const names[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    for (int day = 0; day < 7; ++day) {
        const QDateTime clock(QDate(2025, 3, 3).addDays(day), QTime(0, 0)); // a Monday on
        EXPECT_EQ(display_lines::dateLine(clock).mid(10, 2), names[day]) << day;
    }
}

struct InputCase
{
    int number;
    DisplayInput input;
    QByteArray line;
};

// GoogleTest finds this function by its name and argument type and shows the line in messages
// instead of the raw bytes of the struct.
void PrintTo(const InputCase &c, std::ostream *out)
{
    *out << c.line.constData();
}

class InputLine : public ::testing::TestWithParam<InputCase>
{};

TEST_P(InputLine, PutsEachFieldAtItsPosition)
{
    const InputCase &c = GetParam();
    const QByteArray line = display_lines::inputLine(c.number, c.input);
    EXPECT_EQ(line, c.line);
    // The columns must hold for the cut fields too: "Sensor" becomes "Se" and "12345678" becomes
    // "1234567", so the bracket stays at position 7.
    EXPECT_EQ(line.at(2), ' ');
    EXPECT_EQ(line.at(3), '(');
    EXPECT_EQ(line.at(7), ')');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputLine,
    ::testing::Values(InputCase{1,
                                {"Te", ' ', "25.3", QStringLiteral("\u00b0C")},
                                "E1 (Te )   25.3\xb0"
                                "C"},
                      InputCase{2, {"pH", '+', "7.10", "pH"}, "E2 (pH+)   7.10pH"},
                      InputCase{3, {"Rx", '-', "-350", "mV"}, "E3 (Rx-)   -350mV"},
                      InputCase{4, {"Te", '*', "----", ""}, "E4 (Te*)   ----"},
                      InputCase{8, {"Lf", ' ', "1234.56", "uS"}, "E8 (Lf )1234.56uS"},
                      // Fields wider than the display are cut to it.
                      InputCase{5, {"Sensor", ' ', "12345678", "x"}, "E5 (Se )1234567x"}),
    [](const auto &info) {
        // QByteArray and std::string_view do not convert into each other here, so pointer and
        // length are handed over.
        return caseName(
            std::string_view(info.param.line.constData(), std::size_t(info.param.line.size())));
    });

TEST(DisplayLines, BlockShowsDateLineThenInputsInNumberOrder)
{
    ControllerState state;
    // Input 3 goes in before input 1, so the order checked below comes from the numbers and not
    // from the insertion.
    state.inputs[3] = {"Rx", ' ', "350", "mV"};
    state.inputs[1] = {"Te", ' ', "25.3", "C"};
    const QByteArrayList block = display_lines::displayBlock(state);

    ASSERT_EQ(block.size(), 3);
    EXPECT_TRUE(block.at(0).startsWith('E') && block.at(0).at(3) == ':');
    EXPECT_TRUE(block.at(1).startsWith("E1 "));
    EXPECT_TRUE(block.at(2).startsWith("E3 "));
}

TEST(DisplayLines, BlockOfEachMode)
{
    ControllerState state;
    state.inputs[1] = {"Te", ' ', "25.3", "C"};
    state.mode = DisplayMode::NoControl;
    EXPECT_EQ(display_lines::displayBlock(state), QByteArrayList{"NO CONTROL"});
    state.mode = DisplayMode::Silent;
    EXPECT_TRUE(display_lines::displayBlock(state).isEmpty());
}

TEST(DisplayLines, MemoryAnswerGivesFreeAndTotalUnits)
{
    DeviceMemory memory;
    ASSERT_TRUE(memory.setUnits(300, 1200));
    EXPECT_EQ(display_lines::memoryAnswer(memory), "300 1200 END");
    // 300 of 1200 units are free, so 900 are used, which is 75 percent.
    EXPECT_EQ(memory.percentUsed(), 75);
    memory.clear();
    EXPECT_EQ(display_lines::memoryAnswer(memory), "1200 1200 END");
    memory.setPercentUsed(29);
    // 29 percent of 1200 is 348 units; turning it into units and back must not lose a percent.
    EXPECT_EQ(memory.percentUsed(), 29);
    EXPECT_FALSE(memory.setUnits(5, 4));
    EXPECT_FALSE(memory.setUnits(0, 0));
}

} // namespace
