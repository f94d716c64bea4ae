/*
 * Runs the crash helper as a child process, lets it die and then examines its wait status and the
 * .el files it left behind. A separate process is needed because a fatal signal would end the test
 * program too. The folder tests use the same runner to see how existing reports and unusable
 * folders are treated. FixedText and the calendar conversion are tested directly in this process.
 */
#include "platform/crash_report/crash_handler.h"
#include "platform/crash_report/fixed_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace crash;

namespace {

struct HelperRun
{
    pid_t pid = 0;
    int status = 0;
};

// Runs the helper without a core dump.
HelperRun runHelper(const QString &folder, const char *kind)
{
    // Encoded before the fork, so the child allocates nothing between fork and execl.
    const QByteArray folderBytes = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        // The limit is kept across execl. If execl fails, the 127 arrives as a normal exit, so it
        // can pass neither for a signal nor for the helper's status 3.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execl(CRASH_HELPER, CRASH_HELPER, folderBytes.constData(), kind, nullptr);
        ::_exit(127);
    }
    HelperRun run{child, 0};
    ::waitpid(child, &run.status, 0);
    return run;
}

// A folder that does not exist gives an empty list, so a report that was never written shows up as
// a wrong count.
QStringList reports(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.el")}, QDir::Files);
}

// One way to crash: kind is the helper's argument, signalNumber what must end the process, and
// name the signal's spelling in the report.
struct CrashCase
{
    const char *kind;
    int signalNumber;
    const char *name;
    const char *function = "crashHelperCaller"; // a frame the backtrace names
};

class CrashReport : public testing::TestWithParam<CrashCase>
{};

} // namespace

TEST_P(CrashReport, OneReportWithSignalAndBacktraceAndTheDefaultEnd)
{
    const CrashCase c = GetParam();
    QTemporaryDir home;
    const QString folder = exceptionFolder(home.path()); // made by the handler
    const HelperRun run = runHelper(folder, c.kind);
    const int status = run.status;

    // The handler must let the process die of the signal itself and not exit. WTERMSIG has a
    // meaning only in that case, hence the assertion first.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signalNumber);
    const QStringList files = reports(folder);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files.first().startsWith("CrashHelper_"));
    // execl keeps the process id, so the value from fork is also the one the helper puts in its
    // file name.
    EXPECT_TRUE(files.first().endsWith(QStringLiteral("_%1.el").arg(run.pid)))
        << files.first().toStdString();

    QFile file(QDir(folder).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("Crash report of CrashHelper 1.2.3 Build 4\n"))
        << text.toStdString();
    // For segv on Linux this looks for "Signal: SIGSEGV (11)".
    EXPECT_TRUE(text.contains(QStringLiteral("Signal: %1 (%2)").arg(c.name).arg(c.signalNumber)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Time (UTC): ")) << text.toStdString();
    const qsizetype backtrace = text.indexOf("Backtrace:\n");
    ASSERT_GE(backtrace, 0) << text.toStdString();
    // The frames name the functions that led to the crash.
    const QString frames = text.mid(backtrace);
    EXPECT_TRUE(frames.contains(c.function)) << text.toStdString();
    // The heading's own line break is counted, so four means at least three lines below it.
    EXPECT_GE(frames.count('\n'), 4) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    FatalSignals, CrashReport,
    testing::Values(CrashCase{"segv", SIGSEGV, "SIGSEGV"}, CrashCase{"abort", SIGABRT, "SIGABRT"},
                    CrashCase{"bus", SIGBUS, "SIGBUS"}, CrashCase{"fpe", SIGFPE, "SIGFPE"},
                    CrashCase{"ill", SIGILL, "SIGILL"}),
    [](const testing::TestParamInfo<CrashCase> &info) { return std::string(info.param.kind); });

TEST(CrashReportFolder, ExistingReportsStayAndANewOneIsAdded)
{
    QTemporaryDir home;
    const QString folder = exceptionFolder(home.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile old(QDir(folder).filePath("Earlier_20260101_000000_1.el"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier crash\n");
    old.close();

    runHelper(folder, "segv");
    runHelper(folder, "abort");
    // The earlier file plus one report for each of the two crashes.
    EXPECT_EQ(reports(folder).size(), 3);
}

TEST(CrashReportFolder, AFolderThatCannotBeMadeIsReported)
{
    QTemporaryDir home;
    // A plain file occupies the path, so no folder can be created there. The helper then returns 3
    // before it reaches its crash, which is why a normal exit is expected.
    QFile blocker(QDir(home.path()).filePath("Exception"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int status = runHelper(blocker.fileName(), "segv").status;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(CrashReportFolder, AFolderWithoutWriteAccessIsReported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    QTemporaryDir home;
    const QString folder = exceptionFolder(home.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const int status = runHelper(folder, "segv").status;
    // Write access is restored before the assertions, which may leave the test early, so that the
    // temporary directory is removed with ordinary permissions.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(FixedText, NumbersAndCutOff)
{
    FixedText text;
    // The second argument is a minimum width: 7 becomes "0007". Hexadecimal gets its 0x prefix and
    // lower-case digits.
    text.appendNumber(7, 4).append(' ').appendSigned(-42).append(' ').appendHex(0xBEEF);
    // The largest 64-bit value, which needs 20 digits.
    text.append(' ').appendNumber(18446744073709551615ull);
    EXPECT_STREQ(text.data(), "0007 -42 0xbeef 18446744073709551615");

    FixedText full;
    // Appending past the end is cut off silently. The capacity includes the terminating zero, so
    // the size stops one below it.
    for (int i = 0; i < 1000; ++i)
        full.append('x');
    EXPECT_EQ(full.size(), FixedText::capacity - 1);
    EXPECT_EQ(full.data()[full.size()], '\0');
}

TEST(FixedText, UtcCalendar)
{
    struct Case
    {
        std::int64_t seconds;
        UtcTime expected;
    };
    // One second after the 2100 case is 1 March. For -1 the day has to be rounded down: truncating
    // -1 / 86400 gives day 0, in 1970, instead of the last second of 1969.
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},     // leap day of a century year
        {4107542399, {2100, 2, 28, 23, 59, 59}}, // 2100 is no leap year
        {1797423845, {2026, 12, 16, 12, 24, 5}},
        {-1, {1969, 12, 31, 23, 59, 59}},
    };
    for (const Case &c : cases) {
        const UtcTime t = utcFromEpoch(c.seconds);
        EXPECT_EQ(t.year, c.expected.year) << c.seconds;
        EXPECT_EQ(t.month, c.expected.month) << c.seconds;
        EXPECT_EQ(t.day, c.expected.day) << c.seconds;
        EXPECT_EQ(t.hour, c.expected.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.expected.minute) << c.seconds;
        EXPECT_EQ(t.second, c.expected.second) << c.seconds;
    }
}
