// The program VeriDane started as its own elevated copy: the task runs before any window, as
// root only, from a root-owned folder only, and reports its result on one line.
#include "platform/elevation/elevation.h"
#include "platform/service_host/pid_file.h"
#include "program_folder_fixture.h"
#include "test_environment.h"
#include "trusted_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// The first argument of each run below, which makes the program act as the elevated copy; the task
// word follows it.
const QString marker = QLatin1Char('/') + elevation::elevationSwitch;

// Path of a program in the build folder that the environment variable VERIDANE_BIN_DIR names.
QString built(const QString &name)
{
    return QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(name);
}

// What one run left behind: its exit code and its standard output, without standard error.
struct ChildRun
{
    int exitCode = -1;
    QByteArray output;
};

// Each test gets a fresh folder holding nothing but a copy of VeriDane, so whether a service
// program lies beside it is up to the test.
class ElevatedDesktopCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Root-owned and writable by root alone, like the installed program folder.
        trusted_ = std::make_unique<testing_support::TrustedFolder>(QStringLiteral("elevated"));
        // A skip here leaves folder_ empty. TearDown still runs after it and uses that to see that
        // there is nothing to clean up.
        if (!trusted_->isValid())
            GTEST_SKIP() << trusted_->error().toStdString();
        folder_ = trusted_->path();
        program_ = QDir(folder_).filePath(QStringLiteral("VeriDane"));
        ASSERT_TRUE(QFile::copy(built(QStringLiteral("VeriDane")), program_));
    }
    void TearDown() override
    {
        if (folder_.isEmpty())
            return;
        // A test that fails between start and stop leaves the service running, detached from this
        // process. The pid file is the way to find it again.
        if (const auto pid =
                PidFile::runningPid(PidFile::pathFor(folder_, QStringLiteral("VeriDane_Srv"))))
            ::kill(pid_t(*pid), SIGKILL);
    }

    ChildRun run(const QString &program, const QStringList &arguments, bool asNobody = false)
    {
        QProcess process;
        // No display at all: a window or a widget application would end the copy at once.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        // setpriv gives up root's user, group and supplementary groups and then becomes the
        // program itself, so the exit code and output are still the program's own. Switching the
        // user this way needs root.
        if (asNobody)
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=65534"),
                                      QStringLiteral("--regid=65534"),
                                      QStringLiteral("--clear-groups"), program} +
                              arguments);
        else
            process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(90000));
        // Only standard output is compared, so messages on standard error do not disturb the exact
        // match of the result line.
        return {process.exitCode(), process.readAllStandardOutput()};
    }

    std::unique_ptr<testing_support::TrustedFolder> trusted_;
    QString folder_;
    QString program_;
};

// Changes one condition at a time: an unknown task word gives 31, a known one with no service to
// start gives 0, and the wrong user or the wrong folder gives 5.
TEST_F(ElevatedDesktopCopy, AnswersByTaskWordUserAndLocation)
{
    ChildRun r = run(program_, {marker, QStringLiteral("/format_disk")});
    EXPECT_EQ(r.output, QByteArray("VERIDANE_ELEVATE_RESULT=31\n"));
    EXPECT_EQ(r.exitCode, 1);

    // No service program beside it: not installed, nothing to do.
    r = run(program_, {marker.toLower(), QStringLiteral("/start_service")});
    // The marker was passed in lower case here, so this also shows that the switch is matched
    // without regard to case.
    EXPECT_EQ(r.output, QByteArray("VERIDANE_ELEVATE_RESULT=0\n"));
    EXPECT_EQ(r.exitCode, 0);

    r = run(program_, {marker, QStringLiteral("/stop_service")}, true);
    EXPECT_EQ(r.output, QByteArray("VERIDANE_ELEVATE_RESULT=5\n"));

    // Same task and same user as the run that gave 0, and again no service beside the copy, so the
    // 5 can come only from where the copy lies.
    QTemporaryDir user;
    const QString copy = user.filePath(QStringLiteral("VeriDane"));
    ASSERT_TRUE(QFile::copy(program_, copy));
    r = run(copy, {marker, QStringLiteral("/start_service")});
    EXPECT_EQ(r.output, QByteArray("VERIDANE_ELEVATE_RESULT=5\n"));
}

TEST_F(ElevatedDesktopCopy, StartsAndStopsTheServiceBesideIt)
{
    // With the service program in place the start task has real work, unlike in the test above.
    ASSERT_TRUE(QFile::copy(built(QStringLiteral("VeriDane_Service")),
                            QDir(folder_).filePath(QStringLiteral("VeriDane_Service"))));
    // Serves only to write a settings file. The free ports keep this service from colliding with
    // another one on the machine.
    testing_support::ProgramFolderFixture settingsSource(false);
    settingsSource.settings().logPort = testing_support::freeStorablePort();
    settingsSource.settings().messageLinkPort = testing_support::freeStorablePort();
    settingsSource.saveSettings();
    // QFile::copy does not overwrite, so the folder must not hold a veridane.ini yet.
    ASSERT_TRUE(QFile::copy(settingsSource.filePath(QStringLiteral("veridane.ini")),
                            QDir(folder_).filePath(QStringLiteral("veridane.ini"))));
    const QString pidFile = PidFile::pathFor(folder_, QStringLiteral("VeriDane_Srv"));

    ChildRun r = run(program_, {marker, QStringLiteral("/start_service")});
    EXPECT_EQ(r.output, QByteArray("VERIDANE_ELEVATE_RESULT=0\n"));
    // The result 0 is not proof enough, since the task also reports it when no service is
    // installed; the pid file shows that a process is really there.
    EXPECT_TRUE(PidFile::runningPid(pidFile).has_value()) << "the service runs";

    r = run(program_, {marker, QStringLiteral("/stop_service")});
    EXPECT_EQ(r.output, QByteArray("VERIDANE_ELEVATE_RESULT=0\n"));
    // Checked right after the copy ended, so the stop task must not report 0 before the service
    // process is gone.
    EXPECT_FALSE(PidFile::runningPid(pidFile).has_value()) << "the service stopped";
}

} // namespace
