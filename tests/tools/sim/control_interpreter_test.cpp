/*
 * Runs text commands through ControlInterpreter::execute() and checks both the reply and what
 * became of the simulator behind it. A command that only sets something replies "OK", a query puts
 * its values after the "OK", and a refused command replies with a line starting "ERR ". The
 * simulator's link stays closed in nearly all of this, so no device or peer is needed.
 */
#include "case_name.h"
#include "tools/sim/controller/control_interpreter.h"
#include "tools/sim/controller/serial_device_link.h"
#include "tools/sim/controller/tcp_device_link.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The interpreter against a simulator whose link is never opened.
class ControlInterpreterTest : public ::testing::Test
{
protected:
    ControllerSimulator simulator{ControllerState{}, std::make_unique<TcpDeviceLink>(0)};
    // Built on the simulator, so it has to be declared after it: members are constructed in this
    // order and destroyed in reverse.
    ControlInterpreter interpreter{simulator};

    QByteArray run(const char *line) { return interpreter.execute(QString::fromUtf8(line)); }
    const ControllerState &state() { return simulator.state(); }
};

TEST_F(ControlInterpreterTest, SetsEachFieldOfAnInput)
{
    EXPECT_EQ(run("INPUT 2 VALUE 7.10"), "OK\n");
    EXPECT_EQ(run("input 2 status +"), "OK\n");
    EXPECT_EQ(run("INPUT 2 UNIT pH"), "OK\n");
    EXPECT_EQ(run("INPUT 2 CODE pH"), "OK\n");
    ASSERT_EQ(state().inputs.count(2), 1u);
    // This reference points into the map and is good only while input 2 exists, so the checks
    // around REMOVE look the entry up again.
    const DisplayInput &input = state().inputs.at(2);
    EXPECT_EQ(input.value, "7.10");
    EXPECT_EQ(input.status, '+');
    EXPECT_EQ(input.unit, "pH");
    EXPECT_EQ(input.code, "pH");

    EXPECT_EQ(run("INPUT 2 TEXT ----"), "OK\n");
    EXPECT_EQ(run("INPUT 2 STATUS BLANK"), "OK\n");
    EXPECT_EQ(state().inputs.at(2).value, "----");
    EXPECT_EQ(state().inputs.at(2).status, ' ');
    EXPECT_EQ(run("INPUT 2 REMOVE"), "OK\n");
    EXPECT_EQ(state().inputs.count(2), 0u);
}

class RejectedCommand : public ControlInterpreterTest,
                        public ::testing::WithParamInterface<const char *>
{};

// Each case gets a new fixture, so the expected values are those of an untouched simulator. A
// command that applied its first part before finding the error in a later one would show up here.
TEST_P(RejectedCommand, RepliesErrAndChangesNothing)
{
    const QByteArray reply = run(GetParam());
    EXPECT_TRUE(reply.startsWith("ERR ") && reply.endsWith('\n')) << reply.constData();
    EXPECT_TRUE(state().inputs.empty());
    EXPECT_EQ(state().mode, DisplayMode::Normal);
    EXPECT_EQ(state().memory.percentUsed(), 25);
    EXPECT_EQ(simulator.interval(), ControllerSimulator::defaultInterval);
    EXPECT_EQ(simulator.minimumPause(), 0ms);
    // A fresh SettingsMemory for the same firmware gives the image to compare with, so a rejected
    // POKE may not have written even one byte.
    EXPECT_EQ(simulator.settings().image(), SettingsMemory(state().firmware).image());
}

// Several cases sit just past a limit: "SETTINGS POKE 6393 0000" starts at an offset that takes
// one byte, as the next test shows, but its second byte would land at 6394. "MEMORY 5 4" asks for
// more free units than there are in total.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedCommand,
    ::testing::Values("INPUT 10 VALUE 1", "INPUT x VALUE 1", "INPUT 1 VALUE abc",
                      "INPUT 1 VALUE 12345678", "INPUT 1 TEXT 12345678", "INPUT 1 STATUS ++",
                      "INPUT 1 STATUS", "INPUT 1 CODE T", "INPUT 1 COLOUR red", "MODE FAST",
                      "DATE tomorrow", "MEMORY 101", "MEMORY 5 4", "MEMORY a b", "INTERVAL 0",
                      "PAUSE -1", "RAW 0", "RAW zz", "SETTINGS POKE 0", "SETTINGS POKE x 00",
                      "SETTINGS POKE -1 00", "SETTINGS POKE 6393 0000", "SETTINGS POKE 0 0G",
                      "SETTINGS DISPLAYFIRST x", "FOO", ""),
    [](const auto &info) { return caseName(std::string_view(info.param)); });

TEST_F(ControlInterpreterTest, PokeChangesExactlyItsBytesOfTheSettingsImage)
{
    const QByteArray before = simulator.settings().image();
    EXPECT_EQ(run("SETTINGS POKE 100 40 e8 00 00"), "OK\n");
    EXPECT_EQ(run("SETTINGS POKE 6393 7F"), "OK\n");
    QByteArray expected = before;
    // Four bytes replace four, so the image keeps its length and the bytes behind them their
    // offsets.
    expected.replace(100, 4, QByteArray::fromHex("40E80000"));
    expected[6393] = '\x7f';
    EXPECT_EQ(simulator.settings().image(), expected);
    EXPECT_TRUE(run("SETTINGS").contains(expected.toHex().toUpper()));
}

// The cases share one simulator and run in order, each query right after its own set. "MEMORY 75"
// leaves 2500 of 10000 units free; "MEMORY 300 1200" gives the units instead, and 900 used of 1200
// is again 75 percent.
TEST_F(ControlInterpreterTest, SettingsReadBackAsSet)
{
    const struct
    {
        const char *set, *query, *reply;
    } cases[] = {
        {"MODE nocontrol", "MODE", "OK NOCONTROL\n"},
        {"MEMORY 75", "MEMORY", "OK 75 2500 10000\n"},
        {"MEMORY 300 1200", "MEMORY", "OK 75 300 1200\n"},
        {"FIRMWARE veridane V26 DE", "FIRMWARE", "OK veridane V26 DE\n"},
        {"INTERVAL 250", "INTERVAL", "OK 250\n"},
        {"PAUSE 180", "PAUSE", "OK 180\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.set), "OK\n") << c.set;
        EXPECT_EQ(run(c.query), c.reply) << c.set;
    }
}

TEST_F(ControlInterpreterTest, DateSetsTheDeviceClockThatRunsOn)
{
    for (const char *line : {"DATE 2024-12-31T23:59", "DATE 31.12.2024 23:59:00"}) {
        ASSERT_EQ(run(line), "OK\n") << line;
        // The clock has run on since it was set, so the offset is zero or slightly more; 5 s
        // leaves room for a slow machine.
        const qint64 offset =
            QDateTime(QDate(2024, 12, 31), QTime(23, 59)).msecsTo(state().clock.now());
        EXPECT_GE(offset, 0) << line;
        EXPECT_LT(offset, 5000) << line;
    }
    EXPECT_EQ(run("DATE NOW"), "OK\n");
    EXPECT_LT(qAbs(QDateTime::currentDateTime().msecsTo(state().clock.now())), 5000);
}

TEST_F(ControlInterpreterTest, ListingsStartWithTheirCount)
{
    EXPECT_EQ(run("RECEIVED"), "OK 0\n");
    EXPECT_EQ(run("VIOLATIONS"), "OK 0\n");
    const QList<QByteArray> help = run("HELP").split('\n');
    // The count line and the empty piece after the final newline are no commands, hence the 2: a
    // reply "OK 2", "A", "B" splits into four pieces.
    EXPECT_EQ(help.first(), "OK " + QByteArray::number(help.size() - 2));
    EXPECT_TRUE(help.contains("VIOLATIONS"));
}

TEST(ControlInterpreterSerial, ConnectionCommandsNeedTcp)
{
    ControllerSimulator simulator(ControllerState{},
                                  std::make_unique<SerialDeviceLink>(QStringLiteral("/nowhere")));
    ControlInterpreter interpreter(simulator);
    EXPECT_TRUE(interpreter.execute(QStringLiteral("CLOSE")).startsWith("ERR "));
    EXPECT_TRUE(interpreter.execute(QStringLiteral("RESET")).startsWith("ERR "));
    EXPECT_EQ(interpreter.execute(QStringLiteral("LINK")), "OK off\n");
    // ON is where the port gets opened, so the missing path shows up here and not when the
    // simulator is constructed; the message starts with that path.
    EXPECT_TRUE(interpreter.execute(QStringLiteral("ON")).startsWith("ERR /nowhere"));
}

} // namespace
