// sim_controller as a program, driven through its control channel and read on the other end
// of its link by a plain reader: over loopback TCP and over a socat pseudo-terminal pair.
#include "case_name.h"
#include "controller_sim.h"
#include "plain_link.h"
#include "serial_line_pair.h"
#include "test_environment.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using testing_support::ControllerSim;

enum class LinkKind
{
    Tcp,
    Serial
};

// Time between two display blocks for the simulators started by the fixture. The waits below are
// multiples of it, so they follow when it changes.
constexpr auto interval = 200ms;

// Anchored at both ends, so a date line whose start was cut off does not match.
bool isDateLine(const QByteArray &line)
{
    static const QRegularExpression form(
        QStringLiteral("^E\\d\\d:\\d\\d    (Mo|Di|Mi|Do|Fr|Sa|So), \\d\\d\\.\\d\\d\\.$"));
    return form.match(QString::fromLatin1(line)).hasMatch();
}

// Sends "D" and the letter in two writes with the pause between them, as the simulator measures
// it. The ASSERTs leave only this function; the calling test goes on after a failure.
void sendCommand(PlainLink &link, char letter, std::chrono::milliseconds pause)
{
    ASSERT_TRUE(link.write("D"));
    QThread::msleep(ulong(pause.count()));
    ASSERT_TRUE(link.write(QByteArray(1, letter)));
}

// A simulator with a plain reader on the other end of its link.
class ControllerFixture : public ::testing::Test
{
protected:
    // Starts things in the order they depend on each other: the pty pair has to exist before the
    // simulator opens its device end, and the reader connects once the simulator reports ready. An
    // ASSERT returns from here but not from the test, so each test checks HasFailure() right after
    // the call.
    void start(LinkKind kind, const QStringList &options = {})
    {
        kind_ = kind;
        QStringList arguments{QStringLiteral("--interval"), QString::number(interval.count())};
        if (kind == LinkKind::Tcp) {
            // Port 0 lets the system choose a free port; connectLink() asks the simulator which
            // one it became.
            arguments += {QStringLiteral("--tcp"), QStringLiteral("0")};
        } else {
            line = std::make_unique<SerialLinePair>(folder.path());
            ASSERT_TRUE(line->isReady()) << "socat did not make the pty pair";
            arguments += {QStringLiteral("--serial"), line->deviceEnd()};
        }
        sim = std::make_unique<ControllerSim>(arguments + options);
        ASSERT_TRUE(sim->isReady()) << sim->failure().toStdString();
        link = connectLink();
        ASSERT_TRUE(link->isOpen());
    }

    // Opens another reader on the running simulator. Tests call it again after the first link has
    // ended, or beside it to get a second connection.
    std::optional<PlainLink> connectLink()
    {
        if (kind_ == LinkKind::Tcp)
            return PlainLink::connectTcp(sim->tcpPort());
        return PlainLink::openSerial(line->programEnd());
    }

    // Waits until the simulator has taken the given number of commands.
    QStringList commandsOnceThere(int count)
    {
        QStringList reply;
        for (int attempt = 0; attempt < 100; ++attempt) {
            reply = sim->command(QStringLiteral("COMMANDS"));
            // The first line of the reply is the "OK" count line, so count commands make count + 1
            // lines. After 100 tries, about 2 s, the last reply is returned as it is, and the
            // caller has to check its size.
            if (reply.size() > count)
                break;
            QThread::msleep(20);
        }
        return reply;
    }

    // Members are destroyed from the last to the first: the reader goes, then the simulator, then
    // the pty pair, and the folder that holds the pair's paths goes last.
    QTemporaryDir folder;
    std::unique_ptr<SerialLinePair> line;
    std::unique_ptr<ControllerSim> sim;
    std::optional<PlainLink> link;

private:
    LinkKind kind_ = LinkKind::Tcp;
};

class SimulatedController : public ControllerFixture, public ::testing::WithParamInterface<LinkKind>
{
protected:
    // Hides the fixture's start() so that these tests pass only options; the link kind comes from
    // the test parameter, and each test runs once per kind.
    void start(const QStringList &options = {}) { ControllerFixture::start(GetParam(), options); }
};

TEST_P(SimulatedController, BlocksArriveAtTheIntervalWithTheSetValues)
{
    start({QStringLiteral("--input"), QStringLiteral("1:25.3:\u00b0C:Te"),
           QStringLiteral("--input"), QStringLiteral("2:7.10:pH:pH:+")});
    ASSERT_FALSE(HasFailure());

    QList<PlainLink::Clock::time_point> dateLines;
    while (dateLines.size() < 4) {
        const PlainLink::Reading date = link->readLine(2s);
        ASSERT_EQ(date.outcome, PlainLink::Outcome::Line);
        if (!isDateLine(date.line))
            continue; // the first block may have been cut
        dateLines.append(date.at);
        // The literal is split because C is a hex digit: "\xb0C" would be read as one escape.
        EXPECT_EQ(link->readLine(1s).line, "E1 (Te )   25.3\xb0"
                                           "C");
        EXPECT_EQ(link->readLine(1s).line, "E2 (pH+)   7.10pH");
    }
    for (qsizetype k = 1; k < dateLines.size(); ++k) {
        const auto gap = dateLines.at(k) - dateLines.at(k - 1);
        // With 200 ms the gap may lie between 100 and 600 ms, wide enough for a busy machine but
        // still showing that blocks are spaced out.
        EXPECT_GT(gap, interval / 2);
        EXPECT_LT(gap, interval * 3);
    }

    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 VALUE 26.1")));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 1 STATUS *")));
    ASSERT_TRUE(sim->set(QStringLiteral("INPUT 2 REMOVE")));
    // The three changes are separate commands, and a block printed between them may show only some
    // of them. Older lines like these are passed over until one has both the new value and the new
    // status.
    ASSERT_TRUE(link->waitForLine("E1 (Te*)   26.1\xb0"
                                  "C",
                                  2s));
    const PlainLink::Reading next = link->readLine(2s);
    // A date line straight after input 1 means that the block ended there, so input 2 is gone.
    EXPECT_TRUE(isDateLine(next.line)) << next.line.constData();
}

TEST_P(SimulatedController, AnswersFirmwareAndMemoryAndClearsTheMemory)
{
    start({QStringLiteral("--firmware"), QStringLiteral("veridane V26 DE"),
           QStringLiteral("--memory"), QStringLiteral("75")});
    ASSERT_FALSE(HasFailure());

    sendCommand(*link, 'V', 50ms);
    EXPECT_TRUE(link->waitForLine("veridane V26 DE", 2s));
    sendCommand(*link, 'I', 50ms);
    // 75 percent used of 10000 units leaves 2500 free, and the answer names the free units first.
    EXPECT_TRUE(link->waitForLine("2500 10000 END", 2s));

    sendCommand(*link, 'L', 50ms);
    // "DL" has no answer: only display lines follow.
    for (const QByteArray &shown : link->linesFor(interval * 3))
        EXPECT_TRUE(shown.startsWith('E')) << shown.constData();
    // The control channel puts the percentage used before the free and total units, so a cleared
    // memory reads 0, 10000, 10000.
    EXPECT_EQ(sim->command(QStringLiteral("MEMORY")), QStringList{"OK 0 10000 10000"});
    sendCommand(*link, 'I', 50ms);
    EXPECT_TRUE(link->waitForLine("10000 10000 END", 2s));
}

TEST_P(SimulatedController, PauseBelowTheMinimumIsRecorded)
{
    start({QStringLiteral("--pause"), QStringLiteral("150")});
    ASSERT_FALSE(HasFailure());

    // Both bytes go out in one write, so the pause between them counts as 0 ms, below the minimum
    // of 150.
    ASSERT_TRUE(link->write("DV"));
    sendCommand(*link, 'I', 250ms);
    const QStringList commands = commandsOnceThere(2);
    // The count line and two commands. The short one is listed too: a pause below the minimum is
    // recorded but does not drop the command.
    ASSERT_EQ(commands.size(), 3) << commands.join(QLatin1Char('|')).toStdString();
    const QStringList fast = commands.at(1).split(QLatin1Char(' '));
    const QStringList slow = commands.at(2).split(QLatin1Char(' '));
    // mid(1) leaves out the first field and compares letter, pause in milliseconds and verdict.
    EXPECT_EQ(fast.mid(1), (QStringList{"V", "0", "short"}));
    EXPECT_EQ(slow.at(1), "I");
    EXPECT_GE(slow.at(2).toInt(), 150);
    EXPECT_EQ(slow.at(3), "ok");

    const QStringList violations = sim->command(QStringLiteral("VIOLATIONS"));
    ASSERT_EQ(violations.size(), 2);
    EXPECT_EQ(violations.at(1), commands.at(1));

    const QStringList received = sim->command(QStringLiteral("RECEIVED"));
    // The count line and four bytes, each entry a time in milliseconds and the byte in hex: 44 56
    // is "DV", 44 49 is "DI".
    ASSERT_EQ(received.size(), 5);
    QStringList bytes;
    for (const QString &entry : received.mid(1))
        bytes.append(entry.section(QLatin1Char(' '), 1));
    EXPECT_EQ(bytes, (QStringList{"44", "56", "44", "49"}));
    // Entry 3 is the second "D" and entry 4 its "I", so this is the same pause taken from the byte
    // log; the limit below leaves one millisecond of slack.
    const int gap = received.at(4).section(QLatin1Char(' '), 0, 0).toInt() -
                    received.at(3).section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GE(gap, 149);

    ASSERT_TRUE(sim->set(QStringLiteral("CLEAR")));
    EXPECT_EQ(sim->command(QStringLiteral("COMMANDS")), QStringList{"OK 0"});
    EXPECT_EQ(sim->command(QStringLiteral("RECEIVED")), QStringList{"OK 0"});
}

TEST_P(SimulatedController, SilentDevicePrintsAndAnswersNothing)
{
    start();
    ASSERT_FALSE(HasFailure());
    // A first line shows that the device was printing, so the silence checked later comes from the
    // mode.
    ASSERT_TRUE(link->readLine(2s).outcome == PlainLink::Outcome::Line);

    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    QThread::msleep(50); // bytes already on their way
    ASSERT_TRUE(link->write("DV"));
    // Four intervals, 800 ms, would hold several blocks, and an answer to "DV" would break the
    // silence as well.
    EXPECT_TRUE(link->staysQuietFor(interval * 4));

    ASSERT_TRUE(sim->set(QStringLiteral("MODE NOCONTROL")));
    const QList<QByteArray> shown = link->linesFor(interval * 3);
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(shown.isEmpty());
    for (const QByteArray &text : shown)
        EXPECT_EQ(text, "NO CONTROL");

    ASSERT_TRUE(sim->set(QStringLiteral("MODE NORMAL")));
    const PlainLink::Reading next = link->readLine(2s);
    EXPECT_TRUE(isDateLine(next.line)) << next.line.constData();
}

TEST_P(SimulatedController, InjectedLinesAndBytesArriveAsGiven)
{
    start();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    QThread::msleep(50);
    // Drops what was printed before the silence, also a half line that would otherwise stick to
    // the front of the injected one.
    link->drain();

    ASSERT_TRUE(sim->set(QStringLiteral("SEND E1 (Te )   oops")));
    // These bytes are "E9" with its line end and a lone "E". The next RAW adds "1" and a line end,
    // so the reader gets "E1" pieced together from two commands. Hex pairs may stand apart or
    // together.
    ASSERT_TRUE(sim->set(QStringLiteral("RAW 45 39 0d 0a 45")));
    ASSERT_TRUE(sim->set(QStringLiteral("RAW 31 0d0a")));
    EXPECT_EQ(link->readLine(2s).line, "E1 (Te )   oops");
    EXPECT_EQ(link->readLine(2s).line, "E9");
    EXPECT_EQ(link->readLine(2s).line, "E1");
}

INSTANTIATE_TEST_SUITE_P(Links, SimulatedController,
                         ::testing::Values(LinkKind::Tcp, LinkKind::Serial), [](const auto &info) {
                             return info.param == LinkKind::Tcp ? "Tcp" : "Serial";
                         });

// Reads lines until the link ends; Timeout when it did not end in time.
PlainLink::Outcome endOf(PlainLink &link)
{
    for (;;) {
        const PlainLink::Reading reading = link.readLine(3s);
        if (reading.outcome != PlainLink::Outcome::Line)
            return reading.outcome;
    }
}

using SimulatedTcpController = ControllerFixture;

// A command that ends the connection and how the peer must see it: CLOSE as an orderly end of the
// stream, RESET as a connection reset.
struct ConnectionEnd
{
    const char *command;
    PlainLink::Outcome seen;
};

class EndedTcpConnection : public ControllerFixture,
                           public ::testing::WithParamInterface<ConnectionEnd>
{};

TEST_P(EndedTcpConnection, IsSeenByThePeerAndTheDeviceKeepsListening)
{
    start(LinkKind::Tcp);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(link->readLine(2s).outcome, PlainLink::Outcome::Line);

    ASSERT_TRUE(sim->set(QString::fromLatin1(GetParam().command)));
    // Lines sent before the end are still read first, so endOf() passes over them.
    EXPECT_EQ(endOf(*link), GetParam().seen);
    EXPECT_EQ(sim->command(QStringLiteral("LINK")), QStringList{"OK waiting"});
    link = connectLink();
    ASSERT_TRUE(link->isOpen());
    // connect() can succeed as soon as the kernel has queued the connection. A received line shows
    // that the simulator has taken it, so LINK is asked only afterwards.
    EXPECT_EQ(link->readLine(2s).outcome, PlainLink::Outcome::Line);
    EXPECT_EQ(sim->command(QStringLiteral("LINK")), QStringList{"OK connected"});
}

INSTANTIATE_TEST_SUITE_P(Commands, EndedTcpConnection,
                         ::testing::Values(ConnectionEnd{"CLOSE", PlainLink::Outcome::Closed},
                                           ConnectionEnd{"RESET", PlainLink::Outcome::Reset}),
                         [](const auto &info) { return std::string(info.param.command); });

TEST_F(SimulatedTcpController, SwitchedOffDeviceRefusesConnectionsUntilSwitchedOn)
{
    start(LinkKind::Tcp);
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(sim->set(QStringLiteral("OFF")));
    EXPECT_EQ(endOf(*link), PlainLink::Outcome::Closed);
    EXPECT_EQ(sim->command(QStringLiteral("LINK")), QStringList{"OK off"});
    // OFF also gives up the listening socket, so a new attempt fails at once instead of waiting in
    // a queue.
    EXPECT_FALSE(connectLink()->isOpen());

    ASSERT_TRUE(sim->set(QStringLiteral("ON")));
    link = connectLink();
    ASSERT_TRUE(link->isOpen());
    EXPECT_EQ(link->readLine(2s).outcome, PlainLink::Outcome::Line);
}

TEST_F(SimulatedTcpController, NewerConnectionTakesOver)
{
    start(LinkKind::Tcp);
    ASSERT_FALSE(HasFailure());

    std::optional<PlainLink> newer = connectLink();
    ASSERT_TRUE(newer->isOpen());
    // The device serves one peer at a time: the older link sees an orderly close, not a reset, and
    // the newer one gets the display lines.
    EXPECT_EQ(endOf(*link), PlainLink::Outcome::Closed);
    EXPECT_EQ(newer->readLine(2s).outcome, PlainLink::Outcome::Line);
}

TEST_F(SimulatedTcpController, FloodGoesAtThePaceOfItsReader)
{
    start(LinkKind::Tcp);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(sim->set(QStringLiteral("MODE SILENT")));
    QThread::msleep(50);
    link->drain();

    // Enough lines, at more than 10 bytes each, to overfill the socket buffers while nobody reads.
    constexpr int lines = 1000000;
    ASSERT_TRUE(sim->set(QStringLiteral("FLOOD %1").arg(lines)));
    // Nobody reads: the device waits with most of its lines.
    QThread::msleep(300);
    const QStringList left = sim->command(QStringLiteral("FLOOD"));
    ASSERT_EQ(left.size(), 1);
    // FLOOD without a number replies with the lines still to be sent. More than half must be left,
    // so the simulator neither pushed them out nor counted them as sent.
    EXPECT_GT(left.first().section(' ', 1).toInt(), lines / 2) << left.first().toStdString();

    for (int i = 0; i < lines; ++i) {
        const PlainLink::Reading reading = link->readLine(5s);
        ASSERT_EQ(reading.outcome, PlainLink::Outcome::Line) << "line " << i;
        if (i % 10007 == 0 || i == lines - 1) {
            ASSERT_TRUE(reading.line.startsWith("E1 (Te )")) << reading.line.constData();
            EXPECT_EQ(reading.line.mid(8).trimmed().toInt(), i % 100000) << "line " << i;
        }
    }
    EXPECT_EQ(sim->command(QStringLiteral("FLOOD")), QStringList{"OK 0"});
    EXPECT_TRUE(link->staysQuietFor(200ms));
}

using SimulatedSerialController = ControllerFixture;

TEST_F(SimulatedSerialController, SwitchedOffLineStaysQuietUntilSwitchedOn)
{
    start(LinkKind::Serial);
    ASSERT_FALSE(HasFailure());

    // value(0) gives an empty string for an empty reply, so a missing answer fails the check
    // instead of ending the program.
    EXPECT_TRUE(sim->command(QStringLiteral("CLOSE")).value(0).startsWith(QLatin1String("ERR ")));
    ASSERT_TRUE(sim->set(QStringLiteral("OFF")));
    EXPECT_EQ(sim->command(QStringLiteral("LINK")), QStringList{"OK off"});
    QThread::msleep(50);
    // The pty itself stays open while the device is off, so the reader sees silence here and not
    // the end of the link as over TCP.
    EXPECT_TRUE(link->staysQuietFor(interval * 3));

    ASSERT_TRUE(sim->set(QStringLiteral("ON")));
    EXPECT_EQ(sim->command(QStringLiteral("LINK")), QStringList{"OK open"});
    EXPECT_EQ(link->readLine(2s).outcome, PlainLink::Outcome::Line);
}

TEST(SimControllerCommandLine, ListensOnTheGivenPort)
{
    const quint16 port = testing_support::freeStorablePort();
    // Port 0 would make the simulator choose one itself, and the comparison below would mean
    // nothing.
    ASSERT_NE(port, 0);
    ControllerSim sim({QStringLiteral("--tcp"), QString::number(port)});
    ASSERT_TRUE(sim.isReady()) << sim.failure().toStdString();
    EXPECT_EQ(sim.tcpPort(), port);
    EXPECT_TRUE(PlainLink::connectTcp(port).isOpen());
}

class RefusedCommandLine : public ::testing::TestWithParam<const char *>
{};

TEST_P(RefusedCommandLine, EndsWithoutReportingReady)
{
    // Skipping empty parts turns "" into no arguments at all instead of a single empty one.
    const QStringList arguments =
        QString::fromUtf8(GetParam()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ControllerSim sim(arguments);
    EXPECT_FALSE(sim.isReady());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLine,
                         ::testing::Values("", "--tcp 40000", "--tcp 0 --serial /tmp/x",
                                           "--serial /nonexistent/COM3.sim", "--tcp 0 --input 1",
                                           "--tcp 0 --input 12:1", "--tcp 0 --interval 0",
                                           "--tcp 0 --memory 120", "--tcp 0 --pause x",
                                           "--tcp 0 --bogus 1", "--tcp"),
                         [](const auto &info) { return caseName(std::string_view(info.param)); });

} // namespace
