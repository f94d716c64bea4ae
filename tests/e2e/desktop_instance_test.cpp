// The program VeriDane as a process: a second start hands "activate" to the first and ends.
#include "platform/service_host/pid_file.h"
#include "process_stop.h"
#include "program_folder_fixture.h"
#include "test_environment.h"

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
            // The test reads the program's debug lines, which reach stderr only on request.
            {QStringLiteral("--home"), folder, QStringLiteral("--debug")});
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

bool waitForService(const QString &pidFile, bool running)
{
    return QTest::qWaitFor([&] { return PidFile::runningPid(pidFile).has_value() == running; },
                           30000);
}

void stopService(const QString &pidFile)
{
    if (const auto pid = PidFile::runningPid(pidFile)) {
        ::kill(pid_t(*pid), SIGTERM);
        waitForService(pidFile, false);
    }
}

// The desktop controls the service of its --home only: a service that appears beside the built
// program during a test is a fault of the program, not something to tidy away quietly.
class NoServiceBesideTheProgram
{
public:
    NoServiceBesideTheProgram()
        : pidFile_(PidFile::pathFor(qEnvironmentVariable("VERIDANE_BIN_DIR"),
                                    QStringLiteral("VeriDane_Srv")))
        , runningBefore_(PidFile::runningPid(pidFile_).has_value())
    {}
    ~NoServiceBesideTheProgram()
    {
        if (runningBefore_ || !PidFile::runningPid(pidFile_))
            return;
        ADD_FAILURE() << "a second service was started beside the program: "
                      << pidFile_.toStdString();
        // Reported above; stopped so that it does not hold the default ports for later tests.
        stopService(pidFile_);
    }

private:
    QString pidFile_;
    bool runningBefore_;
};

// A program folder with a database, free ports for its service and its logs, and the user's
// runtime and config folders. The folder's own service is stopped at the end.
struct DesktopHome
{
    DesktopHome()
    {
        folder.settings().logPort = testing_support::freeStorablePort();
        folder.settings().messageLinkPort = testing_support::freeStorablePort();
        folder.saveSettings();
        // The program's own log port: a free one.
        QSettings(folder.filePath(QStringLiteral("veridane.ini")), QSettings::IniFormat)
            .setValue("Log/DesktopPort", 0);
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~DesktopHome() { stopService(servicePidFile()); }

    QString servicePidFile() const
    {
        return PidFile::pathFor(folder.path(), QStringLiteral("VeriDane_Srv"));
    }

    NoServiceBesideTheProgram builtService;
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

// The service belongs to the program folder: with --home it is that folder's service that the
// start-up asks for and starts (as root the program does so itself).
TEST(DesktopInstanceTest, TheStartUpStartsTheServiceOfItsHome)
{
    DesktopHome home;
    ASSERT_FALSE(PidFile::runningPid(home.servicePidFile()));
    DesktopProgram program(home.folder.path(), home.runtime.path(), home.config.path());
    ASSERT_TRUE(program.waitFor(QStringLiteral("Try to start Service")))
        << program.output.toStdString();
    EXPECT_TRUE(waitForService(home.servicePidFile(), true)) << program.output.toStdString();
}

TEST(DesktopInstanceTest, ARunningServiceOfItsHomeIsLeftAsItIs)
{
    DesktopHome home;
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(
        QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("VeriDane_Service")),
        {QStringLiteral("--home"), home.folder.path()});
    ASSERT_TRUE(waitForService(home.servicePidFile(), true));
    const auto pid = PidFile::runningPid(home.servicePidFile());

    DesktopProgram program(home.folder.path(), home.runtime.path(), home.config.path());
    ASSERT_TRUE(program.waitFor(QStringLiteral("Service status 4")))
        << program.output.toStdString();
    EXPECT_FALSE(program.output.contains(QStringLiteral("Try to start Service")));
    EXPECT_EQ(PidFile::runningPid(home.servicePidFile()), pid);
    ::kill(pid_t(program.process.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForEnd());
    EXPECT_EQ(service.state(), QProcess::Running) << "the desktop leaves the service running";
    testing_support::stopProcess(service, 15000);
}

// Nobody may have to click OK before a stop request ends the program.
TEST(DesktopInstanceTest, SigtermEndsTheProgramWhileTheStartUpsDatabaseErrorIsShown)
{
    DesktopHome home;
    // A login the server refuses: the start-up shows its error box and waits.
    home.folder.settings().database.password = QStringLiteral("not-the-password");
    home.folder.saveSettings();
    QSettings(home.folder.filePath(QStringLiteral("veridane.ini")), QSettings::IniFormat)
        .setValue("Log/DesktopPort", 0);
    DesktopProgram program(home.folder.path(), home.runtime.path(), home.config.path());
    ASSERT_TRUE(program.waitFor(QStringLiteral("CheckDatabaseversion")))
        << program.output.toStdString();
    ::kill(pid_t(program.process.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForEnd(15000)) << program.output.toStdString();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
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
