/*
 * Runs the stop and restart of the service around work that needs it stopped, against a fake that
 * keeps a status and a list of the tasks it was given. Each case sets how the fake answers, hands
 * its hooks to the function under test and then compares both the reported result and the recorded
 * tasks. The task list matters as much as the result: it shows that nothing was stopped or started
 * needlessly. The firmware updater is replaced by a callback that records the program it was asked
 * to start.
 */
#include "desktop/core/app/program_paths.h"
#include "desktop/core/app/service_pause.h"
#include "desktop/core/app/startup_decisions.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

// A service control that records its tasks; the stop and start move the status as told.
struct FakeService
{
    // The defaults describe the good case, a running service that stops and starts without error.
    // The cases therefore list just the leading values up to the last one that differs.
    FakeService(int status = serviceRunning, int stopCode = 0, int statusAfterStop = serviceStopped,
                int startCode = 0, bool controllable = true)
        : status(status)
        , stopCode(stopCode)
        , statusAfterStop(statusAfterStop)
        , startCode(startCode)
        , controllable(controllable)
    {}

    int status;
    int stopCode;
    // Separate from stopCode, so that a stop can report success while the service keeps running.
    int statusAfterStop;
    int startCode;
    bool controllable;
    QStringList tasks;

    // The hooks capture this object's address. It has to outlive them, and a copy made afterwards
    // would not see the recorded tasks.
    ServiceControlHooks hooks()
    {
        ServiceControlHooks h;
        // Returned with no hook set, which is how the code under test learns that there is no
        // service control.
        if (!controllable)
            return h;
        h.status = [this] {
            return status;
        };
        h.stop = [this] {
            tasks << "stop";
            // A refused stop leaves the status as it was, so a later query still says running.
            if (stopCode == 0)
                status = statusAfterStop;
            return stopCode;
        };
        h.start = [this] {
            tasks << "start";
            if (startCode == 0)
                status = serviceRunning;
            return startCode;
        };
        return h;
    }
};

TEST(ServicePauseTest, StopForWork)
{
    struct Case
    {
        const char *name;
        FakeService service;
        bool ranBefore;
        bool stopped;
        std::optional<quint32> stopError;
        QStringList tasks;
    };
    // A service that is not available still gets its stop tried, and counts as neither running
    // before nor stopped. Without service control ranBefore is false although the fake's status is
    // running, because there is no hook to read it.
    const Case cases[] = {
        {"running, stops", {}, true, true, std::nullopt, {"stop"}},
        {"stopped already", {serviceStopped}, false, true, std::nullopt, {}},
        {"elevation refused", {serviceRunning, 1223}, true, false, 1223u, {"stop"}},
        {"still runs after the stop",
         {serviceRunning, 0, serviceRunning},
         true,
         false,
         std::nullopt,
         {"stop"}},
        {"not installed",
         {serviceNotAvailable, 0, serviceNotAvailable},
         false,
         false,
         std::nullopt,
         {"stop"}},
        {"no service control",
         {serviceRunning, 0, serviceStopped, 0, false},
         false,
         false,
         std::nullopt,
         {}},
    };
    // Taken by value because hooks() is not const and the stop changes status and tasks; the table
    // itself stays constant.
    for (Case c : cases) {
        const ServiceStop stop = StopServiceForWork(c.service.hooks());
        EXPECT_EQ(stop.ranBefore, c.ranBefore) << c.name;
        EXPECT_EQ(stop.stopped, c.stopped) << c.name;
        EXPECT_EQ(stop.stopError, c.stopError) << c.name;
        EXPECT_EQ(c.service.tasks, c.tasks) << c.name;
    }
}

TEST(ServicePauseTest, FirmwareUpdaterStartsOnlyWithTheServiceStopped)
{
    using Result = FirmwareUpdateStart::Result;
    struct Case
    {
        const char *name;
        FakeService service;
        bool updaterStarts;
        Result result;
        // Empty when no restart was tried, 0 when it worked, otherwise the code of the failed
        // start.
        std::optional<quint32> restartCode;
        QStringList tasks;
        bool updaterAsked;
    };
    // The service is started again only if this run stopped it: in the last case it was stopped
    // beforehand, so the failed updater leads to no task at all.
    const Case cases[] = {
        {"started", {}, true, Result::UpdaterStarted, std::nullopt, {"stop"}, true},
        {"stop refused",
         {serviceRunning, 1223},
         true,
         Result::StopFailed,
         std::nullopt,
         {"stop"},
         false},
        {"still runs",
         {serviceRunning, 0, serviceRunning},
         true,
         Result::ServiceStillRuns,
         std::nullopt,
         {"stop"},
         false},
        {"no updater: the service runs again",
         {},
         false,
         Result::UpdaterFailed,
         0u,
         {"stop", "start"},
         true},
        {"no updater, the start fails",
         {serviceRunning, 0, serviceStopped, 5},
         false,
         Result::UpdaterFailed,
         5u,
         {"stop", "start"},
         true},
        {"no updater, stopped before: stays stopped",
         {serviceStopped},
         false,
         Result::UpdaterFailed,
         std::nullopt,
         {},
         true},
    };
    for (Case c : cases) {
        // Comparing this whole list further down also catches an updater that is started twice, or
        // started while the service still runs.
        QStringList asked;
        const FirmwareUpdateStart start =
            StartFirmwareUpdate(c.service.hooks(), QStringLiteral("/opt/veridane"),
                                [&](const QString &program, const QStringList &arguments) {
                                    EXPECT_TRUE(arguments.isEmpty());
                                    asked << program;
                                    return c.updaterStarts;
                                });
        EXPECT_EQ(start.result, c.result) << c.name;
        EXPECT_EQ(start.restartCode, c.restartCode) << c.name;
        EXPECT_EQ(c.service.tasks, c.tasks) << c.name;
        const QStringList expected =
            c.updaterAsked ? QStringList{firmwareUpdaterProgram("/opt/veridane")} : QStringList{};
        EXPECT_EQ(asked, expected) << c.name;
        if (c.updaterAsked) {
            EXPECT_EQ(start.updater, expected.first()) << c.name;
        }
    }
}

} // namespace
