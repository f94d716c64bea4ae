/*
 * Brings up a whole run for a test and reads back what the desktop shows. The program folder and
 * its database tie the parts together: addController starts a simulator and stores its port there
 * as a device, setInput writes the limits of an input, and the service and the window are then
 * both opened on that same folder. What the service reports reaches the window through the event
 * loop, so tests go through the wait methods before they read cells of the data sources.
 */
#pragma once

// The desktop's main window in the test process (offscreen) against the real service program,
// the real database and simulated controllers on loopback TCP.

#include "controller_sim.h"
#include "desktop/core/devices/grid_items.h"
#include "desktop/core/devices/veridanes_data_source.h"
#include "desktop/ui/desktop_window_fixture.h"
#include "desktop/ui/link_status_panel.h"
#include "program_folder_fixture.h"
#include "service_process.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace desktop_e2e {

// startService holds the test until this text turns up in the service's output, so it has to match
// the printed line.
inline const QString serviceStarted = QStringLiteral("tiStartup: erfolgreich gestartet");

class DesktopWithService : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The window goes before the service it is linked to. The service is null when a test
        // ended before startService, and a stop that fails counts as a test failure.
        desktop.reset();
        if (service)
            EXPECT_TRUE(service->stop());
    }

    // A controller on loopback TCP, printing every 500 ms.
    testing_support::ControllerSim &
    addController(int id, const QString &name, const QStringList &inputs,
                  const QString &firmware = QStringLiteral("veridaneI V28 DE"))
    {
        // Port 0 lets the system pick a free port, so the device can be stored only after the
        // simulator runs and tcpPort() is known.
        QStringList arguments{"--tcp",      "0",      "--interval", "500",
                              "--firmware", firmware, "--memory",   "25"};
        for (const QString &input : inputs)
            arguments << "--input" << input;
        // Held by pointer, so the reference returned here stays valid when a later call makes the
        // vector grow.
        sims.push_back(std::make_unique<testing_support::ControllerSim>(arguments));
        testing_support::ControllerSim &sim = *sims.back();
        EXPECT_TRUE(sim.isReady()) << sim.failure().toStdString();
        folder.addDevice(id, name, 0, QStringLiteral("127.0.0.1"), sim.tcpPort());
        return sim;
    }

    // hiHi becomes the upper alarm limit and hi the upper warning limit; both lower limits are set
    // to -999.
    void setInput(int device, int input, const QString &name, const QString &units, double hiHi,
                  double hi, int decimals = 1)
    {
        folder.setInput(device, input, true, name, units);
        // An UPDATE changes nothing, and reports no error, when no row matches the device and
        // input. The values in the list follow the order of the question marks.
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET ALARM_HL = ?, "
                                  "WARNUNG_HL = ?, ALARM_LL = -999, WARNUNG_LL = -999, "
                                  "HYSTERESE = 0.1, WARNUNG_HYST = 0.1, NACHKOMMASTELLEN = ? "
                                  "WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
                   {hiHi, hi, decimals, device, input});
        // Other connections, the service's among them, see the limits only after the commit.
        tr.commit();
    }

    // A failed ASSERT leaves only this method, so a caller that must not go on wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void startService()
    {
        service = std::make_unique<testing_support::ServiceProcess>(folder.path());
        // A configuration folder of its own keeps the settings of the account running the tests
        // out of the result.
        service->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), serviceConfig.path());
        ASSERT_TRUE(service->start());
        ASSERT_TRUE(service->waitForLine(serviceStarted, 30000)) << service->output().toStdString();
    }

    void startDesktop()
    {
        desktop = std::make_unique<desktop_testing::DesktopWindow>(folder.path());
        ASSERT_TRUE(desktop->start());
        // A short reconnect keeps the tests short where they do not measure it.
        if (reconnectMs)
            desktop->state().linkStatus().SetReconnectInterval(reconnectMs);
    }

    bool waitForLink(desktop::LinkPanelState state, int timeoutMs = 20000)
    {
        // qWaitFor keeps processing events, which the window needs because it lives in this same
        // thread.
        return QTest::qWaitFor([&] { return desktop->main().paWinService().panelState() == state; },
                               timeoutMs);
    }

    // The end of the service's output, for the message of a failed wait.
    std::string serviceTail() const
    {
        return service ? service->output().right(4000).toStdString() : std::string();
    }

    desktop::TVeridanesDataSource &cards() { return desktop->state().VeridanesDataSource2(); }
    desktop::TVeridanesDataSource &table() { return desktop->state().VeridanesDataSource(); }
    desktop::TVeridanesDataSource &overview() { return desktop->state().VeridanesDataSource3(); }

    static QString cellText(desktop::TVeridanesDataSource &source, int row, int itemId)
    {
        return source.index(row, itemId).data().toString();
    }
    // Gives an invalid colour when the cell has no background brush, so a test can tell that from
    // a painted one.
    static QColor cellBackground(desktop::TVeridanesDataSource &source, int row, int itemId)
    {
        const QVariant brush = source.index(row, itemId).data(Qt::BackgroundRole);
        return brush.canConvert<QBrush>() ? brush.value<QBrush>().color() : QColor();
    }

    // The devices of the table view as the service's snapshots left them: every one online.
    bool waitForDevicesOnline(int count, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                for (int row = 0; row < count; ++row) {
                    if (cellText(table(), row, desktop::item::State) != QLatin1String("Online"))
                        return false;
                }
                // Surplus rows count as not ready: with count 2 and three rows in the table this
                // stays false, even if the first two read Online.
                return table().rowCount() == count;
            },
            timeoutMs);
    }

    // Members are destroyed in reverse order, so the folder outlasts the simulators, the service
    // and the window that use it.
    testing_support::ProgramFolderFixture folder;
    QTemporaryDir serviceConfig;
    std::vector<std::unique_ptr<testing_support::ControllerSim>> sims;
    std::unique_ptr<testing_support::ServiceProcess> service;
    std::unique_ptr<desktop_testing::DesktopWindow> desktop;
    // Takes effect only if set before startDesktop; 0 leaves the desktop's own interval in place.
    int reconnectMs = 0;
};

} // namespace desktop_e2e
