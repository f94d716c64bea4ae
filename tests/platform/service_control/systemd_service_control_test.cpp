/*
 * Drives SystemdServiceControl against a mocked systemd on a private D-Bus daemon, so the
 * machine's own services are not touched. A test adds the unit to the mock, sets its state or
 * decides how its jobs end, and then checks the control's results and status. Where the length of
 * a wait matters, the elapsed time tells a wait that ended early from one that ran to its bound.
 * The last two tests do without the fixture: one asks the factory for its default bound, the other
 * uses an address where no bus answers.
 */
#include "logind_mock.h"
#include "platform/service_control/service_status.h"
#include "platform/service_control/systemd_service_control.h"
#include "system_bus_address.h"
#include "systemd_mock.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testing_support::PrivateBus;
using testing_support::SystemBusAddress;
using testing_support::SystemdMock;

// The unit's spelling as the mock knows it. Tests that call control() without a name rely on
// veridaneServiceName() leading to this same unit.
const QString unit = QStringLiteral("VeriDane_Srv.service");

class SystemdServiceControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(systemd_.isRunning()) << "dbusmock did not start";
    }

    // Gives a new control on each call, with nothing kept from an earlier one. The unit need not
    // exist yet.
    std::unique_ptr<SystemdServiceControl> control(const QString &name = veridaneServiceName())
    {
        auto made = std::make_unique<SystemdServiceControl>(name);
        // Half a second instead of the default minute, so a wait that runs to its end costs
        // little. Tests that expect an early end raise the bound again.
        made->setWaitBound(std::chrono::milliseconds(500));
        return made;
    }

    // The order of these three members matters: the address and the mock are built from the bus's
    // address, and they are destroyed before the bus goes.
    PrivateBus bus_;
    SystemBusAddress address_{bus_.address()};
    SystemdMock systemd_{bus_.address()};
};

TEST_F(SystemdServiceControlTest, AnUnknownUnitIsNotAvailableAndNothingIsSent)
{
    const auto c = control();
    EXPECT_EQ(c->status(), service_status::notAvailable);
    // Not available is a state of its own: with no unit added, the service counts neither as
    // running nor as stopped, and both commands report failure.
    EXPECT_FALSE(c->isRunning());
    EXPECT_FALSE(c->isStopped());
    EXPECT_FALSE(c->startAndWait());
    EXPECT_FALSE(c->stopAndWait());
}

TEST_F(SystemdServiceControlTest, StartsAndStopsTheUnitWhateverTheCaseOfTheName)
{
    ASSERT_TRUE(systemd_.addUnit(unit));
    // Unit names are case-sensitive in systemd, so the control has to find the unit's own
    // spelling: "veridane_SRV" becomes "VeriDane_Srv.service", with the suffix added.
    const auto c = control(QStringLiteral("veridane_SRV"));
    EXPECT_EQ(c->unitName(), unit);
    EXPECT_EQ(c->status(), service_status::stopped);
    EXPECT_TRUE(c->startAndWait());
    EXPECT_EQ(c->status(), service_status::running);
    EXPECT_TRUE(c->startAndWait()) << "already running";
    EXPECT_TRUE(c->stopAndWait());
    EXPECT_EQ(c->status(), service_status::stopped);
}

TEST_F(SystemdServiceControlTest, ReadsPendingStates)
{
    ASSERT_TRUE(systemd_.addUnit(unit));
    ASSERT_TRUE(systemd_.setActiveState(unit, QStringLiteral("activating")));
    EXPECT_EQ(control()->status(), service_status::startPending);
    ASSERT_TRUE(systemd_.setActiveState(unit, QStringLiteral("deactivating")));
    EXPECT_EQ(control()->status(), service_status::stopPending);
    // A failed unit has no state of its own here; it reads as stopped.
    ASSERT_TRUE(systemd_.setActiveState(unit, QStringLiteral("failed")));
    EXPECT_EQ(control()->status(), service_status::stopped);
}

TEST_F(SystemdServiceControlTest, AStopThatStaysPendingIsGivenUpOnAtTheBound)
{
    ASSERT_TRUE(systemd_.addUnit(unit));
    ASSERT_TRUE(systemd_.setActiveState(unit, QStringLiteral("active")));
    // The stop job is accepted but leaves the unit in "deactivating", so the wait can end only at
    // its bound.
    ASSERT_TRUE(systemd_.makeJobLeaveState(QStringLiteral("StopUnit"), unit,
                                           QStringLiteral("deactivating")));
    const auto c = control();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(c->stopAndWait());
    // The bound is 500 ms; the limit of 450 leaves some room for timers that fire a little early.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(c->status(), service_status::stopPending);
}

TEST_F(SystemdServiceControlTest, AStartThatFailsOnItsWayEndsTheWait)
{
    ASSERT_TRUE(systemd_.addUnit(unit));
    ASSERT_TRUE(systemd_.makeJobLeaveState(QStringLiteral("StartUnit"), unit,
                                           QStringLiteral("activating")));
    const auto c = control();
    // With a bound of 30 seconds and a limit of 20 below, the test passes only if the wait ends
    // because of the state and not because time ran out.
    c->setWaitBound(std::chrono::seconds(30));
    // Runs during the wait inside startAndWait. The job has left the unit "activating"; this moves
    // it on to "failed", which the wait must take as its end.
    c->setWhileWaiting([&] { systemd_.setActiveState(unit, QStringLiteral("failed")); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(c->startAndWait());
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST_F(SystemdServiceControlTest, NothingIsSentForAServiceAlreadyWhereItShouldBe)
{
    ASSERT_TRUE(systemd_.addUnit(unit));
    // Were a job sent, the unit would end up "failed".
    ASSERT_TRUE(
        systemd_.makeJobLeaveState(QStringLiteral("StartUnit"), unit, QStringLiteral("failed")));
    ASSERT_TRUE(
        systemd_.makeJobLeaveState(QStringLiteral("StopUnit"), unit, QStringLiteral("failed")));
    const auto c = control();
    EXPECT_TRUE(c->stopAndWait()) << "already stopped";
    EXPECT_EQ(c->status(), service_status::stopped);
    ASSERT_TRUE(systemd_.setActiveState(unit, QStringLiteral("active")));
    EXPECT_TRUE(c->startAndWait()) << "already running";
    // Reading "running" shows that no StartUnit went out, since that job would have left the unit
    // "failed", which reads as stopped.
    EXPECT_EQ(c->status(), service_status::running);
}

TEST_F(SystemdServiceControlTest, AJobTheManagerRefusesFailsWithoutWaiting)
{
    ASSERT_TRUE(systemd_.addUnit(unit));
    // The manager answers the call itself with an error, so no job begins and the unit's state
    // stays as it was.
    ASSERT_TRUE(systemd_.makeJobFail(QStringLiteral("StartUnit"),
                                     QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")));
    const auto c = control();
    c->setWaitBound(std::chrono::seconds(30));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(c->startAndWait());
    // Far below the bound of 30 seconds, so a refused job cannot have been waited for.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(c->status(), service_status::stopped);
}

TEST(ServiceControlWaitBound, IsSixtySecondsForBothBackEnds)
{
    for (const auto backend :
         {ServiceControlOptions::Backend::Systemd, ServiceControlOptions::Backend::PidFile}) {
        ServiceControlOptions options;
        options.serviceName = veridaneServiceName();
        options.backend = backend;
        // Asks a control fresh from the factory, whose bound nobody has set. Both back ends must
        // agree, so a change to one default fails here.
        EXPECT_EQ(makeServiceControl(options)->waitBound(), std::chrono::seconds(60));
    }
}

TEST(SystemdServiceControlWithoutBus, IsNotAvailable)
{
    const PrivateBus bus;
    // The private bus runs, but the address handed out is one where nothing listens. The control
    // must still be constructible and then answer with a state and a plain failure.
    const SystemBusAddress nowhere(bus.deadAddress());
    SystemdServiceControl c(veridaneServiceName());
    EXPECT_EQ(c.status(), service_status::notAvailable);
    EXPECT_FALSE(c.stopAndWait());
}

} // namespace
