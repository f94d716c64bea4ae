/*
 * Runs PowerEvents against a private D-Bus daemon on which a mock plays logind. The mock emits the
 * sleep and shutdown announcements, PowerEvents turns them into Qt signals, and signal spies
 * record these while their wait() runs the event loop. The inhibitor is checked from both ends, in
 * the mock's list and through holdsInhibitor(), because the two change at different moments.
 */
#include "logind_mock.h"
#include "platform/power/power_events.h"
#include "system_bus_address.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testing_support::Inhibitor;
using testing_support::LogindMock;
using testing_support::PrivateBus;
using testing_support::SystemBusAddress;

class PowerEventsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start"; }

    // logind from the template, and the power events started against it.
    void startWithLogind()
    {
        // The mock has to be on the bus before start(), which fails when nobody there answers as
        // logind.
        logind_ = std::make_unique<LogindMock>(bus_.address());
        ASSERT_TRUE(logind_->isRunning()) << "dbusmock did not start";
        ASSERT_TRUE(power_.start()) << power_.errorString().toStdString();
        ASSERT_TRUE(logind_->waitForInhibitorCount(1));
        ASSERT_TRUE(inhibitorArrives());
    }

    // logind lists the inhibitor before its answer reaches the power events.
    bool inhibitorArrives()
    {
        // qWaitFor runs the event loop, without which the answer from the bus would not be
        // delivered. It gives up after 5s.
        return QTest::qWaitFor([this] { return power_.holdsInhibitor(); }, 5000);
    }

    // The order of the members matters: the address is taken from the running bus, and on
    // destruction the power events and the mock go before the bus they are connected to.
    PrivateBus bus_;
    SystemBusAddress address_{bus_.address()};
    std::unique_ptr<LogindMock> logind_;
    PowerEvents power_;
};

TEST_F(PowerEventsTest, HoldsADelayInhibitorForSleep)
{
    startWithLogind();
    const QList<Inhibitor> inhibitors = logind_->inhibitors();
    ASSERT_EQ(inhibitors.size(), 1);
    EXPECT_EQ(inhibitors[0].what, QStringLiteral("sleep"));
    EXPECT_EQ(inhibitors[0].who, QStringLiteral("VeriDane_Srv"));
    EXPECT_EQ(inhibitors[0].mode, QStringLiteral("delay"));
    // The wording is free, but logind shows it to users, so it must not be empty.
    EXPECT_FALSE(inhibitors[0].why.isEmpty());
    EXPECT_TRUE(power_.holdsInhibitor());
}

TEST_F(PowerEventsTest, SuspendWaitsForTheServiceAndResumeTakesANewInhibitor)
{
    startWithLogind();
    QSignalSpy events(&power_, &PowerEvents::powerEvent);

    ASSERT_TRUE(logind_->emitPrepareForSleep(true));
    ASSERT_TRUE(events.wait(5000));
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.at(0).at(0).toInt(), PowerEvents::suspendEvent);
    // Pins the number itself, since the signal hands it on as a plain int; renumbering the
    // constant fails here.
    EXPECT_EQ(PowerEvents::suspendEvent, 4);
    // The machine keeps waiting until the service says it is done.
    QTest::qWait(200);
    // The wait above kept the event loop running, so neither a timer nor a late message has let
    // the inhibitor go.
    EXPECT_EQ(logind_->inhibitors().size(), 1);
    EXPECT_TRUE(power_.holdsInhibitor());

    power_.suspendHandled();
    // The own state changes within the call, whereas logind notices the release a little later and
    // has to be waited for.
    EXPECT_FALSE(power_.holdsInhibitor());
    EXPECT_TRUE(logind_->waitForInhibitorCount(0));

    ASSERT_TRUE(logind_->emitPrepareForSleep(false));
    ASSERT_TRUE(events.wait(5000));
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(1).at(0).toInt(), PowerEvents::resumeEvent);
    EXPECT_EQ(PowerEvents::resumeEvent, 7);
    // The released inhibitor is spent. Without a new one the next suspend would not wait for the
    // service.
    EXPECT_TRUE(logind_->waitForInhibitorCount(1));
    EXPECT_TRUE(inhibitorArrives());
}

TEST_F(PowerEventsTest, SuspendHandledInsideTheEventReleasesAtOnce)
{
    startWithLogind();
    // Connected before the spy, and slots run in the order of connection, so the inhibitor is
    // already released when the spy records the event.
    QObject::connect(&power_, &PowerEvents::powerEvent, &power_, [this](int code) {
        if (code == PowerEvents::suspendEvent)
            power_.suspendHandled();
    });
    QSignalSpy events(&power_, &PowerEvents::powerEvent);

    ASSERT_TRUE(logind_->emitPrepareForSleep(true));
    ASSERT_TRUE(events.wait(5000));
    EXPECT_TRUE(logind_->waitForInhibitorCount(0));
}

TEST_F(PowerEventsTest, ShutdownIsAnnouncedAndCancelled)
{
    startWithLogind();
    QSignalSpy announced(&power_, &PowerEvents::shutdownAnnounced);
    QSignalSpy cancelled(&power_, &PowerEvents::shutdownCancelled);
    QSignalSpy events(&power_, &PowerEvents::powerEvent);

    ASSERT_TRUE(logind_->emitPrepareForShutdown(true));
    ASSERT_TRUE(announced.wait(5000));
    ASSERT_TRUE(logind_->emitPrepareForShutdown(false));
    ASSERT_TRUE(cancelled.wait(5000));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(cancelled.count(), 1);
    // A shutdown has its own two signals and must not show up as a power event as well.
    EXPECT_EQ(events.count(), 0);
}

TEST_F(PowerEventsTest, RefusedInhibitorIsReportedAndEventsStillArrive)
{
    // Does not use startWithLogind(), which insists on an inhibitor that is refused here.
    logind_ = std::make_unique<LogindMock>(bus_.address(), LogindMock::Kind::Bare);
    ASSERT_TRUE(logind_->isRunning());
    ASSERT_TRUE(logind_->refuseInhibit());
    QSignalSpy failed(&power_, &PowerEvents::inhibitorFailed);
    QSignalSpy events(&power_, &PowerEvents::powerEvent);

    // Starting succeeds all the same: the refusal arrives later, as a signal, and leaves the
    // subscription to the events in place.
    ASSERT_TRUE(power_.start()) << power_.errorString().toStdString();
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("Permission denied")));
    EXPECT_FALSE(power_.holdsInhibitor());

    ASSERT_TRUE(logind_->emitPrepareForSleep(true));
    ASSERT_TRUE(events.wait(5000));
    // Called with no inhibitor held, as a service that does not know of the refusal would do.
    power_.suspendHandled();
    EXPECT_EQ(events.at(0).at(0).toInt(), PowerEvents::suspendEvent);
}

TEST_F(PowerEventsTest, BusWithoutLogindFailsToStart)
{
    // The bus is running, but no mock was started on it.
    EXPECT_FALSE(power_.start());
    EXPECT_TRUE(power_.errorString().contains(QStringLiteral("logind")))
        << power_.errorString().toStdString();
}

TEST_F(PowerEventsTest, NoSystemBusFailsToStart)
{
    const SystemBusAddress nowhere(bus_.deadAddress());
    // A new object, created while the dead address is in force; the fixture's power_ was made
    // before that.
    PowerEvents power;
    EXPECT_FALSE(power.start());
    EXPECT_TRUE(power.errorString().contains(QStringLiteral("No system bus")))
        << power.errorString().toStdString();
}

} // namespace
