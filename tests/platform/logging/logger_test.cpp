/*
 * Drives the logger through its public calls and checks what arrives at its two outputs: file
 * descriptor 2, caught in a temporary file, and viewers on a loopback port. Each test sets the
 * logger up itself, and the fixture shuts it down afterwards. A viewer misses what was written
 * before it was accepted, so tests connect, synchronise, and only then write the lines they
 * compare. The same entry ends in "\n" on stderr and in "\r\n" at a viewer, which is why
 * parseEntry is told the line end.
 */
#include "log_test_support.h"
#include "platform/logging/logger.h"

#include <array>
#include <gtest/gtest.h>
#include <thread>

using namespace logging_test;

namespace {

class Logger : public testing::Test
{
protected:
    // Runs even when an ASSERT has left the test early, so no set-up logger is carried into the
    // next test. After a test that shut down itself this is a second call.
    void TearDown() override { logging::shutdownLogger(); }
};

// Names no port: the tests ask logPort() after setup for the one to connect to.
const logging::LogOptions tcpOnly{.toStderr = false};

// Lines written before the output accepts a viewer do not reach it. Writes marker lines until
// each viewer has one, then reads on to a last marker; every later line reaches them all.
void synchronise(std::initializer_list<LogViewer *> viewers)
{
    // A failed ASSERT in here returns only from this function; the calling test carries on with
    // the failure recorded.
    for (LogViewer *viewer : viewers) {
        ASSERT_TRUE(viewer->connected());
        bool reached = false;
        // At most 500 tries of up to 10ms each, so a viewer that gets nothing is given up on after
        // about 5s.
        for (int attempt = 0; attempt < 500 && !reached; ++attempt) {
            logging::logDebug(QStringLiteral("sync"));
            reached = viewer->readLine(10ms).has_value();
        }
        ASSERT_TRUE(reached);
    }
    // A viewer synchronised early still has unread "sync" lines that were written for the later
    // ones. They do not end in "synchronised", so skipUntil drops them and stops behind this
    // marker.
    logging::logDebug(QStringLiteral("synchronised"));
    for (LogViewer *viewer : viewers)
        ASSERT_TRUE(viewer->skipUntil("synchronised"));
}

TEST_F(Logger, StderrGetsEachEntryAsOneLine)
{
    StderrCapture capture;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(logging::setupLogger({}));
    logging::logDebug(QStringLiteral("am starten"));
    // The braces and the percent sign would be eaten or garbled if the text were ever used as a
    // format string; it has to come out unchanged.
    logging::logInfo(QStringLiteral("läuft mit {0} und 100%"));
    logging::logError(QStringLiteral("kaputt"));
    // Shutting down before the file is read means the exact line count below also covers anything
    // shutdown itself would write.
    logging::shutdownLogger();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const std::vector<std::string> lines = linesOf(capture.text());
    const std::array<std::pair<std::string, std::string>, 3> expected{{
        {"debug", "am starten"},
        {"info", "läuft mit {0} und 100%"},
        {"error", "kaputt"},
    }};
    // Must stop the test on a mismatch, because the loop uses the index of lines on expected as
    // well.
    ASSERT_EQ(lines.size(), expected.size()) << capture.text();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto entry = parseEntry(lines[i], "\n");
        ASSERT_TRUE(entry) << lines[i];
        EXPECT_EQ(entry->level, expected[i].first);
        EXPECT_EQ(entry->text, expected[i].second);
        EXPECT_TRUE(entry->time >= before && entry->time <= after) << lines[i];
    }
}

TEST_F(Logger, TwoViewersReceiveTheSameLinesInOrder)
{
    ASSERT_TRUE(logging::setupLogger(tcpOnly));
    ASSERT_NE(logging::logPort(), 0);
    LogViewer first(logging::logPort());
    LogViewer second(logging::logPort());
    synchronise({&first, &second});

    constexpr int count = 200;
    for (int i = 0; i < count; ++i)
        logging::logInfo(QStringLiteral("Zeile %1").arg(i));

    for (int i = 0; i < count; ++i) {
        const auto line = first.readLine();
        ASSERT_TRUE(line);
        // line is known to hold a value here, so this also fails when the second viewer has
        // nothing more to give.
        EXPECT_EQ(second.readLine(), line);
        const auto entry = parseEntry(*line, "\r\n");
        ASSERT_TRUE(entry) << *line;
        EXPECT_EQ(entry->level, "info");
        EXPECT_EQ(entry->text, "Zeile " + std::to_string(i));
    }
}

TEST_F(Logger, ViewerThatConnectsLaterGetsOnlyLaterLines)
{
    ASSERT_TRUE(logging::setupLogger(tcpOnly));
    LogViewer early(logging::logPort());
    synchronise({&early});
    logging::logDebug(QStringLiteral("vorher"));

    // Connects after "vorher" was written. The early viewer therefore sees "vorher", the markers
    // and "nachher", in that order, while this one may see only the markers and "nachher".
    LogViewer late(logging::logPort());
    synchronise({&late});
    logging::logDebug(QStringLiteral("nachher"));

    EXPECT_TRUE(early.skipUntil("vorher"));
    EXPECT_TRUE(early.skipUntil("nachher"));
    EXPECT_TRUE(late.skipUntil("nachher"));
    // received() also holds the lines that synchronise read, so the check reaches back to the
    // first line this viewer got.
    for (const std::string &line : late.received())
        EXPECT_FALSE(line.ends_with(", vorher\r\n")) << line;
}

TEST_F(Logger, StalledViewerDoesNotHoldUpWriting)
{
    ASSERT_TRUE(logging::setupLogger(tcpOnly));
    LogViewer stalled(logging::logPort(), 4096);
    synchronise({&stalled});

    // Each text is at least 108 characters long ("Zeile 0 " and the padding), so the loop writes
    // over 10 MB while the viewer reads nothing.
    const QString padding(100, QLatin1Char('x'));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100000; ++i)
        logging::logDebug(QStringLiteral("Zeile %1 %2").arg(i).arg(padding));
    // Loose on purpose: a writer that waited on the viewer would not finish at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);

    // It fell too far behind and was let go; the output serves others as before.
    EXPECT_TRUE(stalled.waitForClose());
    LogViewer fresh(logging::logPort());
    synchronise({&fresh});
}

TEST_F(Logger, WithoutStderrDebugStderrTakesInfoAndAboveAndViewersEverything)
{
    StderrCapture capture;
    ASSERT_TRUE(logging::setupLogger({.stderrDebug = false}));
    // Nobody takes a debug entry yet: a caller can skip making it.
    EXPECT_FALSE(logging::debugWanted());
    // Written before any viewer exists. The loop at the end of the test makes sure it was not kept
    // and handed to the viewer that connects next.
    logging::logDebug(QStringLiteral("für niemanden"));

    LogViewer viewer(logging::logPort());
    ASSERT_TRUE(viewer.connected());
    // The output accepts the viewer at some later moment, and only then does debugWanted() change,
    // hence the polling.
    ASSERT_TRUE(waitFor([] { return logging::debugWanted(); }));
    synchronise({&viewer});
    logging::logDebug(QStringLiteral("nur für den Betrachter"));
    logging::logInfo(QStringLiteral("für beide"));
    // Reading stops right at this line, which makes it the last one in received(); the checks
    // below count back from there.
    ASSERT_TRUE(viewer.skipUntil("für beide"));
    logging::shutdownLogger();

    std::vector<std::string> stderrTexts;
    for (const std::string &line : linesOf(capture.text())) {
        const auto entry = parseEntry(line, "\n");
        ASSERT_TRUE(entry) << line;
        stderrTexts.push_back(entry->text);
    }
    // The markers of synchronise are debug entries too, so they must be absent here just like the
    // other two.
    EXPECT_EQ(stderrTexts, std::vector<std::string>{"für beide"});
    // The viewer got the debug entry, formatted as stderr would have had it.
    const std::vector<std::string> &seen = viewer.received();
    // Keeps size() - 2 from wrapping around. The last line is "für beide", the one before it the
    // debug entry.
    ASSERT_GE(seen.size(), 2u);
    const auto debug = parseEntry(seen[seen.size() - 2], "\r\n");
    ASSERT_TRUE(debug) << seen[seen.size() - 2];
    EXPECT_EQ(debug->level, "debug");
    EXPECT_EQ(debug->text, "nur für den Betrachter");
    for (const std::string &line : seen)
        EXPECT_EQ(line.find("für niemanden"), std::string::npos) << line;
}

TEST_F(Logger, DebugIsWantedWhileStderrTakesIt)
{
    ASSERT_TRUE(logging::setupLogger(tcpOnly));
    EXPECT_FALSE(logging::debugWanted());
    // Set up again without a shutdown in between: the new options have to replace the old ones,
    // with no viewer needed for debug to be wanted.
    ASSERT_TRUE(logging::setupLogger({.stderrDebug = true}));
    EXPECT_TRUE(logging::debugWanted());
}

struct ListenFailure
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    QString address;
    bool portInUse;
};

class LoggerListenFailure : public Logger, public testing::WithParamInterface<ListenFailure>
{};

TEST_P(LoggerListenFailure, GivesFalseAndStderrGoesOn)
{
    // Has to live through the whole test, as the port is free again once its socket closes.
    const PortBlocker blocker;
    ASSERT_NE(blocker.port(), 0);
    StderrCapture capture;
    const logging::LogOptions options{.bindAddress = GetParam().address,
                                      .port = GetParam().portInUse ? blocker.port() : quint16(0)};

    EXPECT_FALSE(logging::setupLogger(options));
    EXPECT_EQ(logging::logPort(), 0);
    logging::logDebug(QStringLiteral("geht weiter"));

    const std::vector<std::string> lines = linesOf(capture.text());
    // Exactly two lines: the reason from the failed setup, then the entry written after it.
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    const auto reason = parseEntry(lines[0], "\n");
    ASSERT_TRUE(reason) << lines[0];
    EXPECT_EQ(reason->level, "error");
    // Only the part up to the last colon is compared; the text after it is left open. For the bad
    // address the port in the message is 0.
    EXPECT_TRUE(reason->text.starts_with("Log output: cannot listen on " +
                                         GetParam().address.toStdString() + " port " +
                                         std::to_string(options.port) + ": "))
        << reason->text;
    const auto next = parseEntry(lines[1], "\n");
    ASSERT_TRUE(next) << lines[1];
    EXPECT_EQ(next->text, "geht weiter");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerListenFailure,
    testing::Values(ListenFailure{"PortInUse", QStringLiteral("127.0.0.1"), true},
                    ListenFailure{"NotAnAddress", QStringLiteral("logs.invalid"), false}),
    [](const auto &info) { return info.param.name; });

// Checks that each writer's lines arrive whole and in the order it wrote them.
class ThreadLines
{
public:
    // Must not exceed 10, because check() reads the writer's number as a single digit.
    static constexpr int threads = 8;
    static constexpr int perThread = 1000;

    static QString text(int thread, int index)
    {
        // Thread 2 and index 5 give "Faden 2 Zeile 5 " and sixty times 'c'. The long run of one
        // letter shows up any piece of another writer's line.
        return QStringLiteral("Faden %1 Zeile %2 %3")
            .arg(thread)
            .arg(index)
            .arg(QString(60, QChar(u'a' + thread)));
    }

    static void writeFromSeveralThreads()
    {
        // The destructor of each jthread joins it, so this function returns only after all writers
        // are done.
        std::vector<std::jthread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    logging::logDebug(text(t, i));
            });
    }

    // Lines of other writers (markers) are passed over once they are whole.
    void check(const std::string &line, const std::string &lineEnd)
    {
        const auto entry = parseEntry(line, lineEnd);
        ASSERT_TRUE(entry) << line;
        const std::string prefix = "Faden ";
        if (!entry->text.starts_with(prefix))
            return;
        const int t = entry->text[prefix.size()] - '0';
        ASSERT_TRUE(t >= 0 && t < threads) << entry->text;
        // Counts up with each line of this writer, so a lost, doubled or swapped line no longer
        // matches the text built for the expected index.
        EXPECT_EQ(entry->text, text(t, next_[t]++).toStdString());
    }

    void expectAll() const
    {
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(next_[t], perThread) << "thread " << t;
    }

private:
    // The index expected next from each writer; it ends at perThread when nothing was lost.
    std::array<int, threads> next_{};
};

TEST_F(Logger, LinesFromSeveralThreadsArriveWhole)
{
    StderrCapture capture;
    ASSERT_TRUE(logging::setupLogger({}));
    LogViewer viewer(logging::logPort());
    synchronise({&viewer});

    // Writes in a thread of its own so that the viewer is read meanwhile; one that falls too far
    // behind is disconnected.
    std::jthread writing(&ThreadLines::writeFromSeveralThreads);
    ThreadLines overTcp;
    // Takes exactly 8 * 1000 lines. That works because synchronise has already read the last
    // marker, so no marker uses up a turn.
    for (int n = 0; n < ThreadLines::threads * ThreadLines::perThread; ++n) {
        const auto line = viewer.readLine();
        ASSERT_TRUE(line);
        overTcp.check(*line, "\r\n");
    }
    // The file may be read only after the last writer has finished. Unlike the viewer's lines, it
    // still holds the markers, which check() passes over.
    writing.join();
    overTcp.expectAll();

    ThreadLines onStderr;
    for (const std::string &line : linesOf(capture.text()))
        onStderr.check(line, "\n");
    onStderr.expectAll();
}

TEST_F(Logger, SetupAgainReplacesTheOutputs)
{
    ASSERT_TRUE(logging::setupLogger(tcpOnly));
    const quint16 port = logging::logPort();
    LogViewer viewer(port);
    synchronise({&viewer});

    logging::LogOptions samePort = tcpOnly;
    samePort.port = port;
    // Can succeed only if the first listener gives up the port before the second one binds to it.
    ASSERT_TRUE(logging::setupLogger(samePort));
    EXPECT_EQ(logging::logPort(), port);
    EXPECT_TRUE(viewer.waitForClose());

    LogViewer again(port);
    synchronise({&again});
}

TEST_F(Logger, ShutdownSendsTheLastLinesAndCloses)
{
    StderrCapture capture;
    ASSERT_TRUE(logging::setupLogger({}));
    LogViewer viewer(logging::logPort());
    synchronise({&viewer});

    // No read or wait comes between this entry and the shutdown, so the shutdown itself has to
    // deliver what is still queued before it closes.
    logging::logDebug(QStringLiteral("letzte Zeile"));
    logging::shutdownLogger();
    EXPECT_EQ(logging::logPort(), 0);
    EXPECT_TRUE(viewer.skipUntil("letzte Zeile"));
    EXPECT_TRUE(viewer.waitForClose());

    logging::logDebug(QStringLiteral("nach dem Ende"));
    // Only the end is compared, since the markers and the last line come before it. Stderr keeps
    // taking entries after a shutdown.
    EXPECT_TRUE(capture.text().ends_with(", debug, nach dem Ende\n"));
}

} // namespace
