// The program VeriDane as a process: a second start hands "activate" to the first and ends.
#include "platform/service_host/pid_file.h"
#include "program_folder_fixture.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

class DesktopProgram
{
public:
    DesktopProgram(const QString &folder, const QString &runtime, const QString &config)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead,
                         [this] { output += QString::fromUtf8(process.readAll()); });
        process.start(
            QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("VeriDane")),
            {QStringLiteral("--home"), folder});
    }
    ~DesktopProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool waitFor(const QString &fragment, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return output.contains(fragment); }, timeoutMs);
    }
    bool waitForEnd(int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }

    QProcess process;
    QString output;
};

// The desktop's start-up starts the service beside its program file when it is stopped (as
// root it does so itself); the test stops that service again so that no run leaves one behind.
class BuiltServiceGuard
{
public:
    BuiltServiceGuard()
        : pidFile_(PidFile::pathFor(qEnvironmentVariable("VERIDANE_BIN_DIR"),
                                    QStringLiteral("VeriDane_Srv")))
        , runningBefore_(PidFile::runningPid(pidFile_).has_value())
    {}
    ~BuiltServiceGuard()
    {
        if (runningBefore_)
            return;
        if (const auto pid = PidFile::runningPid(pidFile_)) {
            ::kill(pid_t(*pid), SIGTERM);
            QTest::qWaitFor([&] { return !PidFile::runningPid(pidFile_); }, 15000);
        }
    }

private:
    QString pidFile_;
    bool runningBefore_;
};

// A program folder with a database, a free log port, and the user's runtime and config
// folders.
struct DesktopHome
{
    DesktopHome()
    {
        // The program's own log port: a free one.
        QSettings(folder.filePath(QStringLiteral("veridane.ini")), QSettings::IniFormat)
            .setValue("Log/DesktopPort", 0);
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    BuiltServiceGuard builtService;
    testing_support::ProgramFolderFixture folder;
    QTemporaryDir runtime;
    QTemporaryDir config;
};

TEST(DesktopInstanceTest, ASecondStartActivatesTheFirstAndEndsWithZero)
{
    DesktopHome home;
    const auto &folder = home.folder;
    const auto &runtime = home.runtime;
    const auto &config = home.config;

    DesktopProgram first(folder.path(), runtime.path(), config.path());
    ASSERT_TRUE(first.waitFor(QStringLiteral("Config FireDAC"))) << first.output.toStdString();

    DesktopProgram second(folder.path(), runtime.path(), config.path());
    ASSERT_TRUE(second.waitForEnd()) << second.output.toStdString();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.output.contains(QStringLiteral("VeriDane runs already")));
    EXPECT_FALSE(second.output.contains(QStringLiteral("Config FireDAC")));
    EXPECT_TRUE(first.waitFor(QStringLiteral("Activation: a second start")))
        << first.output.toStdString();

    // SIGTERM ends the first one cleanly; a third start is a first one again.
    ::kill(pid_t(first.process.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForEnd());
    EXPECT_EQ(first.process.exitCode(), 0);
    DesktopProgram third(folder.path(), runtime.path(), config.path());
    EXPECT_TRUE(third.waitFor(QStringLiteral("Config FireDAC"))) << third.output.toStdString();
}

} // namespace

// A fatal signal leaves one crash report in Exception/ and still ends the program by that
// signal.
TEST(DesktopInstanceTest, AFatalSignalLeavesACrashReport)
{
    const rlimit noCore{0, 0}; // the children inherit it: no core files from the test
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    DesktopHome home;
    const auto &folder = home.folder;

    DesktopProgram program(folder.path(), home.runtime.path(), home.config.path());
    ASSERT_TRUE(program.waitFor(QStringLiteral("Config FireDAC"))) << program.output.toStdString();
    ::kill(pid_t(program.process.processId()), SIGSEGV);
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_EQ(program.process.exitStatus(), QProcess::CrashExit);

    const QDir exception(folder.filePath(QStringLiteral("Exception")));
    const QStringList reports = exception.entryList({QStringLiteral("*.el")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1) << program.output.toStdString();
    QFile report(exception.filePath(reports.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Crash report of VeriDane "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Signal: SIGSEGV (11)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Backtrace:\n"))) << text.toStdString();
}
