/*
 * Controls real processes through PidFileServiceControl and compares the status it reports with
 * the locked pid file in the fixture's program folder. Each test gets settings with free ports,
 * saved before any service starts. The wait bound is 60s unless a test shortens it, and whatever
 * process still holds the pid file at the end is killed.
 */
#include "platform/service_control/pid_file_service_control.h"
#include "platform/service_control/service_status.h"
#include "platform/service_control/service_task.h"
#include "platform/service_host/pid_file.h"
#include "process_stop.h"
#include "program_folder_fixture.h"
#include "test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using testing_support::ProgramFolderFixture;

// VERIDANE_BIN_DIR has to be set by the test run; without it the program is looked for in the
// current directory.
QString serviceProgram()
{
    return QDir(qEnvironmentVariable("VERIDANE_BIN_DIR"))
        .filePath(QStringLiteral("VeriDane_Service"));
}

class PidFileServiceControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_.settings().logPort = testing_support::freeStorablePort();
        folder_.settings().messageLinkPort = testing_support::freeStorablePort();
        folder_.saveSettings();
    }
    // Still has folder_, from which the path of the pid file is derived. SIGKILL is used because
    // it cannot be ignored, unlike SIGTERM.
    void TearDown() override
    {
        // Never leave a service behind, whatever the test did.
        if (const auto pid = PidFile::runningPid(pidFile()))
            ::kill(pid_t(*pid), SIGKILL);
    }
    QString pidFile() const { return PidFile::pathFor(folder_.path(), veridaneServiceName()); }
    PidFileServiceControl control(const QString &program = serviceProgram())
    {
        // Spelled in lower case, yet it has to lead to the same pid file as veridaneServiceName()
        // in pidFile().
        PidFileServiceControl made(QStringLiteral("veridane_srv"), program, folder_.path());
        made.setWaitBound(std::chrono::seconds(60));
        return made;
    }

    ProgramFolderFixture folder_;
};

TEST_F(PidFileServiceControlTest, StartsAndStopsTheRealService)
{
    PidFileServiceControl c = control();
    EXPECT_EQ(c.status(), service_status::stopped);
    EXPECT_EQ(runServiceTask(c, startServiceTask), 0u);
    EXPECT_EQ(c.status(), service_status::running);
    // Looks at the pid file directly, so the status is not merely compared with itself.
    EXPECT_TRUE(PidFile::runningPid(pidFile()).has_value());
    EXPECT_TRUE(c.startAndWait()) << "already running: nothing sent";

    EXPECT_EQ(runServiceTask(c, stopServiceTask), 0u);
    EXPECT_EQ(c.status(), service_status::stopped);
    EXPECT_FALSE(PidFile::runningPid(pidFile()).has_value());
    EXPECT_TRUE(c.stopAndWait()) << "already stopped";
}

TEST_F(PidFileServiceControlTest, WithoutTheServiceProgramTheServiceIsNotAvailable)
{
    // No program of that name was put into the folder.
    PidFileServiceControl c = control(folder_.filePath(QStringLiteral("VeriDane_Service")));
    EXPECT_EQ(c.status(), service_status::notAvailable);
    // Not available is a state of its own: a service that is not running need not be stopped, so
    // neither answer may be derived from the other.
    EXPECT_FALSE(c.isStopped());
    EXPECT_FALSE(c.isRunning());
    // The task gives 0 although nothing was started. Only startAndWait() or the status tells
    // whether the service runs.
    EXPECT_EQ(runServiceTask(c, startServiceTask), 0u);
    EXPECT_FALSE(c.startAndWait());
}

TEST_F(PidFileServiceControlTest, AServiceThatEndsDuringItsStartIsNotWaitedFor)
{
    // Unusable settings: the service ends at once.
    folder_.settings().messageLinkPort = 0;
    // Replaces the settings that SetUp saved, and has to come before the start, as the service
    // reads them from the folder.
    folder_.saveSettings();
    PidFileServiceControl c = control();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(c.startAndWait());
    // 50s lies below the 60s bound, so passing shows that the wait ended with the process and not
    // by running out of time.
    EXPECT_LT(clock.elapsed(), 50000);
    EXPECT_EQ(c.status(), service_status::stopped);
}

TEST_F(PidFileServiceControlTest, AServiceThatIgnoresTheStopIsGivenUpOnAtTheBound)
{
    // Holds the lock like the service and ignores SIGTERM.
    QProcess stubborn;
    // The order inside the script matters: SIGTERM is ignored and the lock and process number are
    // in place before "locked" is printed, so that word tells the test that all is ready.
    stubborn.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import fcntl, os, signal, sys, time\n"
                                   "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                                   "f = open(sys.argv[1], 'w')\n"
                                   "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                   "f.write(str(os.getpid())); f.flush()\n"
                                   "print('locked', flush=True)\n"
                                   "time.sleep(600)\n"),
                    pidFile()});
    ASSERT_TRUE(stubborn.waitForReadyRead(15000));
    PidFileServiceControl c = control();
    ASSERT_EQ(c.status(), service_status::running);
    c.setWaitBound(std::chrono::milliseconds(700));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(c.stopAndWait());
    // Shows that the full 700ms were waited, with 50ms of room for coarse timers.
    EXPECT_GE(clock.elapsed(), 650);
    EXPECT_EQ(c.status(), service_status::running);
    stubborn.kill();
    stubborn.waitForFinished(5000);
    // The lock ends with the process. The killed script could not remove its file, so a leftover
    // file alone must not count as running.
    EXPECT_EQ(c.status(), service_status::stopped);
}

} // namespace
