/*
 * Checks the debug trace, which hands its lines to the logger and, while recording is on, also
 * keeps them with a time stamp in a memo that can be saved. The first three tests need only the
 * memo. The last one starts the logger, connects a viewer and captures stderr to see where debug
 * lines end up.
 */
#include "desktop/core/app/debug_trace.h"
#include "desktop/core/app/desktop_logging.h"
#include "tests/platform/logging/log_test_support.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DebugTraceTest, RecordedLineHasAFixedDateForm)
{
    // The American form would put the month first and use a 12-hour clock, so it shows whether the
    // line follows the locale. The default holds for the whole process and is set back at the end
    // for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime at(QDate(2024, 2, 1), QTime(7, 8, 9));
    EXPECT_EQ(desktop::TDebugTrace::memoLine(at, QStringLiteral("Receive: x")),
              QStringLiteral("01.02.2024 07:08:09, Receive: x"));
    QLocale::setDefault(QLocale::c());
}

TEST(DebugTraceTest, LinesGoToTheMemoOnlyWhileRecording)
{
    desktop::TDebugTrace trace;
    trace.AddDebugMessage(QStringLiteral("not recorded"));
    EXPECT_TRUE(trace.meMsg().isEmpty());
    trace.setStoreMsgToMemo(true);
    trace.AddDebugMessage(QStringLiteral("recorded"));
    ASSERT_EQ(trace.meMsg().size(), 1);
    // Only the end is compared, because the line begins with the current time.
    EXPECT_TRUE(trace.meMsg().first().endsWith(QStringLiteral(", recorded")));
    trace.setStoreMsgToMemo(false);
    trace.AddDebugMessage(QStringLiteral("not again"));
    EXPECT_EQ(trace.meMsg().size(), 1);
}

TEST(DebugTraceTest, SavedMemoHoldsOneLinePerEntryAndTheFolderIsMade)
{
    QTemporaryDir dir;
    desktop::TDebugTrace trace;
    trace.setStoreMsgToMemo(true);
    trace.AddDebugMessage(QStringLiteral("eins"));
    trace.AddDebugMessage(QStringLiteral("zwei ä"));
    // The folder "Exception" does not exist yet in the fresh temporary folder, so saveMemo has to
    // make it before it can write.
    const QString file = dir.filePath(QStringLiteral("Exception/Veridane_DebugMsg.txt"));
    ASSERT_TRUE(trace.saveMemo(file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece that a closing line break would leave, so two entries
    // count as two lines.
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(", zwei ä")));
}

// Each received message makes debug lines. Without the switch they stay off stderr (a flood
// wrote hundreds of megabytes there), while a connected log viewer still gets them.
TEST(DebugTraceTest, WithoutTheSwitchDebugLinesReachALogViewerButNotStderr)
{
    using namespace logging_test;
    StderrCapture capture;
    logging::LogOptions options = desktop::desktopLogOptions(
        VeridaneSettings{}, QStringLiteral("/nonexistent/veridane.ini"), {"VeriDane"});
    // Port 0 lets the system pick a free port, which logPort() then reports to the viewer.
    options.port = 0;
    ASSERT_TRUE(logging::setupLogger(options));
    desktop::TDebugTrace trace;
    trace.AddDebugMessage(QStringLiteral("Receive: nobody reads this"));
    LogViewer viewer(logging::logPort());
    ASSERT_TRUE(viewer.connected());
    bool reached = false;
    // The logger may take up the viewer's connection a little later, so lines are sent until one
    // arrives. With 500 attempts of 10 ms each the wait ends after about 5 seconds.
    for (int attempt = 0; attempt < 500 && !reached; ++attempt) {
        trace.AddDebugMessage(QStringLiteral("Receive: sync"));
        reached = viewer.readLine(10ms).has_value();
    }
    ASSERT_TRUE(reached);
    trace.AddDebugMessage(QStringLiteral("Receive: 0,Update,Memory,42"));
    // Sync lines from the loop may still be queued, so the viewer reads past them to the line
    // looked for.
    EXPECT_TRUE(viewer.skipUntil("Receive: 0,Update,Memory,42"));
    logging::shutdownLogger();
    EXPECT_EQ(capture.text().find("Receive:"), std::string::npos) << capture.text();
}

} // namespace
