/*
 * Starts the desktop against a service in a chosen state and checks what startup does: start a
 * stopped service, stop a running one before a database upgrade, and tell the user why monitoring
 * is off or no connection comes. In the first fixture a fake service reports the state set by the
 * test, while the elevated task is recorded and changes that state on success. The later fixture
 * swaps in the real service control and runs the task inside the test's process. State, stored
 * version, settings and hooks must all be set before start().
 */
#include "desktop/core/link/link_status.h"
#include "desktop/core/service/service_commands.h"
#include "desktop/ui/link_status_panel.h"
#include "desktop_window_fixture.h"
#include "platform/service_control/service_status.h"
#include "platform/service_control/service_task.h"
#include "program_folder_fixture.h"
#include "tests/desktop/core/link/framed_peer.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using desktop_testing::DesktopWindow;

// A service whose state the test sets; the elevated tasks change it as told.
class FakeService : public ServiceControl
{
public:
    int status() override
    {
        // Counted so that a test can show that startup never looked at the service.
        ++queries;
        return state;
    }
    // Starting and stopping have no effect here: startup is expected to go through the elevated
    // task, which changes the state instead.
    bool startAndWait() override { return false; }
    bool stopAndWait() override { return false; }
    int state = service_status::running;
    int queries = 0;
};

class ServiceStartupTest : public ::testing::Test
{
protected:
    ServiceStartupTest()
    {
        folder.addDevice(1, QStringLiteral("Teich"), 0, QStringLiteral("127.0.0.1"), 1);
        // Shared, so the test can go on changing the state that the desktop reads.
        desktop.service = service;
        desktop.runElevated = [this](const QString &task) {
            tasks << task;
            // A failed or refused task leaves the service as it was.
            if (code == 0)
                service->state = stateAfterTask;
            return code;
        };
    }
    // Makes the database look older by deleting the newer version rows; the tables themselves are
    // not changed. It works only downwards: from 8, setVersion(5) removes the rows 6 to 8, so that
    // 5 is the highest left.
    void setVersion(int version)
    {
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("DELETE FROM DATABASE_VERSION WHERE \"VERSION\" > ?"), {version});
        tr.commit();
    }
    int storedVersion()
    {
        fb::Transaction tr = folder.database().begin();
        const int v =
            tr.queryValue(QStringLiteral("SELECT MAX(\"VERSION\") FROM DATABASE_VERSION")).toInt();
        tr.commit();
        return v;
    }

    testing_support::ProgramFolderFixture folder;
    DesktopWindow desktop{folder.path()};
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    QStringList tasks;
    quint32 code = 0;
    // The default fits the upgrade tests, where the task stops the service. Tests that start it
    // must set this to running.
    int stateAfterTask = service_status::stopped;
};

TEST_F(ServiceStartupTest, ARunningServiceIsLeftAlone)
{
    ASSERT_TRUE(desktop.start());
    EXPECT_TRUE(tasks.isEmpty());
    // Besides no task, the trace must show that a start was not even considered.
    EXPECT_FALSE(desktop.traceHas(QStringLiteral("Try to start Service")));
}

TEST_F(ServiceStartupTest, AStoppedServiceIsStartedThroughTheElevatedTask)
{
    service->state = service_status::stopped;
    stateAfterTask = service_status::running;
    ASSERT_TRUE(desktop.start());
    EXPECT_EQ(tasks, QStringList{QStringLiteral("/start_service")});
}

// The password prompt of the elevated task comes up over the program, not behind it; the
// developer switch leaves the window where it is.
TEST_F(ServiceStartupTest, TheWindowComesToTheFrontBeforeTheElevatedTask)
{
    service->state = service_status::stopped;
    stateAfterTask = service_status::running;
    for (const bool developerSwitch : {false, true}) {
        SCOPED_TRACE(developerSwitch);
        // Needed on each round, since the task of the round before has left the service running.
        service->state = service_status::stopped;
        DesktopWindow other{folder.path(), developerSwitch ? QStringList{QStringLiteral("/NoFront")}
                                                           : QStringList{}};
        other.service = service;
        // Stays empty if the task never runs, which is different from a task that ran with the
        // window restored.
        std::optional<bool> minimisedDuringTask;
        other.runElevated = [&](const QString &task) {
            // Read inside the task, because the window has to be in front before the prompt
            // appears, not at some time after it.
            minimisedDuringTask = other.main().isMinimized();
            // Passes on to the fixture's task, which records the call and sets the service
            // running.
            return desktop.runElevated(task);
        };
        // Shown once first: the first showing restores a minimised window by itself.
        other.beforeStartup = [](desktop::TfrmMain &main) {
            main.show();
            // A failed ASSERT here leaves only this function, and startup would still go on.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
            main.showMinimized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return main.isMinimized(); }));
        };
        ASSERT_TRUE(other.start());
        ASSERT_TRUE(minimisedDuringTask.has_value());
        // Without the switch the window has been restored by then; with it, the window is still
        // minimised.
        EXPECT_EQ(*minimisedDuringTask, developerSwitch);
    }
    EXPECT_EQ(tasks,
              (QStringList{QStringLiteral("/start_service"), QStringLiteral("/start_service")}));
}

// The opening shared by the boxes for a service that could not be started; the reason follows
// after a blank line.
const QString monitoringOff = QStringLiteral(
    "Der Veridane-Dienst läuft nicht: Die Überwachung der Geräte, die Alarme und die Aufzeichnung "
    "der Messwerte sind ausgeschaltet, bis er läuft.");

// The devices stay unwatched: the user who refused learns what that means.
TEST_F(ServiceStartupTest, ARefusedStartSaysThatMonitoringIsOff)
{
    service->state = service_status::stopped;
    // The desktop shows this code as cancelled by the user.
    code = 1223;
    // A refused start does not end the program: it runs on without the service, after one box.
    ASSERT_TRUE(desktop.start());
    EXPECT_EQ(desktop.dialogs->errors,
              QStringList{monitoringOff +
                          QStringLiteral("\n\nDer Dienst konnte nicht gestartet werden: Der "
                                         "Vorgang wurde vom Benutzer abgebrochen.")});
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Error: Start Service")));
}

TEST_F(ServiceStartupTest, AnUpgradeStopsTheServiceFirst)
{
    // The database is brought up from 5 to 8. The service runs by default and the task stops it,
    // so the upgrade may go ahead.
    setVersion(5);
    // False although the upgrade succeeded: the program asks to close afterwards, without an error
    // box.
    ASSERT_FALSE(desktop.start());
    EXPECT_EQ(tasks, QStringList{QStringLiteral("/stop_service")});
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty());
    EXPECT_EQ(storedVersion(), 8);
    EXPECT_TRUE(desktop.main().closingRequested());
}

TEST_F(ServiceStartupTest, AStoppedServiceIsNotAskedToStopBeforeAnUpgrade)
{
    service->state = service_status::stopped;
    setVersion(7);
    ASSERT_FALSE(desktop.start());
    EXPECT_TRUE(tasks.isEmpty());
    EXPECT_EQ(storedVersion(), 8);
}

TEST_F(ServiceStartupTest, ARefusedStopEndsTheProgramWithoutUpgrade)
{
    setVersion(5);
    // The service stays running, as the task fails. The version must then still be 5: no upgrade
    // while the service may be using the database.
    code = 1223;
    ASSERT_FALSE(desktop.start());
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_EQ(desktop.dialogs->errors[0],
              QStringLiteral("Der Vorgang wurde vom Benutzer abgebrochen."));
    EXPECT_EQ(storedVersion(), 5);
    EXPECT_TRUE(desktop.main().closingRequested());
}

TEST_F(ServiceStartupTest, AServiceThatStillRunsPreventsTheUpgrade)
{
    setVersion(5);
    // The task reports success, but the service is still running. What counts is the state asked
    // for afterwards, not the code of the task.
    stateAfterTask = service_status::running;
    ASSERT_FALSE(desktop.start());
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_TRUE(desktop.dialogs->errors[0].startsWith(
        QStringLiteral("Der Veridane-Dienst wurde nicht beendet!")));
    EXPECT_EQ(storedVersion(), 5);
}

TEST_F(ServiceStartupTest, ACancelledDatabaseChoiceEndsWithoutTouchingTheService)
{
    // A second database file, even an empty one, makes startup ask which to use. The recorded
    // dialogs have no choice set, which counts as cancelled.
    QFile other(folder.filePath(QStringLiteral("Archiv.FDB")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // An upgrade would be due, so startup would have to look at the service if it got that far; no
    // query at all shows that it ended earlier.
    setVersion(5);
    ASSERT_FALSE(desktop.start());
    EXPECT_EQ(desktop.dialogs->offeredDatabases.size(), 2);
    EXPECT_EQ(service->queries, 0);
    EXPECT_TRUE(tasks.isEmpty());
    EXPECT_EQ(storedVersion(), 5);
}

// A port of this machine where nothing listens now.
quint16 closedPort()
{
    FramedPeer peer;
    // Read while the peer still listens; the number is then free for a test to leave silent or to
    // listen on later.
    const quint16 port = peer.port();
    peer.stopListening();
    return port;
}

// The service just started listens a moment later: the desktop connects then, not only at the
// reconnect 15 s later (every device showed Offline that long).
TEST_F(ServiceStartupTest, AStartedServiceIsConnectedAsSoonAsItListens)
{
    const quint16 port = closedPort();
    folder.settings().messageLinkPort = port;
    folder.saveSettings();
    service->state = service_status::stopped;
    stateAfterTask = service_status::running;
    QTcpServer late;
    // Fires only while events are processed, in start() or in the wait below. Tied to the server
    // object, so it cannot fire after that is gone.
    QTimer::singleShot(1500, &late, [&] { late.listen(QHostAddress::LocalHost, port); });
    ASSERT_TRUE(desktop.start());
    EXPECT_EQ(tasks, QStringList{QStringLiteral("/start_service")});
    // The limit of 10 s lies below the 15 s of the regular reconnect, so a connection in this time
    // must come from an earlier attempt.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return desktop.main().paWinService().panelState() == desktop::LinkPanelState::Online;
        },
        10000))
        << "not connected within 10 s of the start";
    EXPECT_TRUE(late.isListening());
}

// A running service whose port never answers: the user is told once why nothing shows, not
// again at every reconnect.
TEST_F(ServiceStartupTest, ARunningServiceWhosePortStaysSilentIsExplainedOnce)
{
    folder.settings().messageLinkPort = closedPort();
    folder.saveSettings();
    desktop.beforeStartup = [](desktop::TfrmMain &window) {
        // Shortened so that the box and the reconnects come quickly. Set before startup, while the
        // window exists but has not begun to connect.
        window.state().linkStatus().SetServicePortWait(300);
        window.state().linkStatus().SetReconnectInterval(100);
    };
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.dialogs->errors.isEmpty(); }, 10000));
    EXPECT_TRUE(desktop.dialogs->errors[0].startsWith(
        QStringLiteral("Der Veridane-Dienst läuft, nimmt aber keine Verbindung an (Port %1).")
            .arg(folder.settings().messageLinkPort)))
        << desktop.dialogs->errors[0].toStdString();
    // With an interval of 100 ms there is time for up to about 25 reconnects, and none of them may
    // add a box.
    QTest::qWait(2500); // many reconnects and ticks later
    EXPECT_EQ(desktop.dialogs->errors.size(), 1);
}

// A folder that takes no new file, also for root (the immutable flag); undone at the end.
class ReadOnlyFolder
{
public:
    // The old permissions are read before the body changes them. path_ is declared first and so is
    // ready when they are read.
    explicit ReadOnlyFolder(QString path)
        : path_(std::move(path))
        , permissions_(QFile::permissions(path_))
    {
        // Read and enter for everybody, write for nobody: files can still be opened, but none can
        // be created.
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // Root is not held back by permission bits, so the immutable flag is set as well. This can
        // fail, for example on a file system without such flags, and immutable_ is true only if it
        // worked.
        if (::geteuid() == 0)
            immutable_ =
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ReadOnlyFolder()
    {
        // The flag must go first: while it is set, the permissions cannot be changed back.
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        QFile::setPermissions(path_, permissions_);
    }
    bool holds() const
    {
        // Tries to create a file rather than reading the permissions, which say nothing about
        // root. A file that does get created is removed with the object.
        QTemporaryFile probe(path_ + QStringLiteral("/probe-XXXXXX"));
        return !probe.open();
    }

private:
    QString path_;
    QFile::Permissions permissions_;
    bool immutable_ = false;
};

// The real service control of a program folder, with the program file it looks beside.
class RealServiceControl
{
public:
    RealServiceControl(const QString &programFile, const QString &serviceHome)
        : control(desktop::serviceControlFor(programFile, serviceHome))
    {
        control->setWaitBound(std::chrono::seconds(30));
    }
    ~RealServiceControl()
    {
        // Never leave a service behind, whatever the test saw.
        if (control->isRunning())
            control->stopAndWait();
    }
    // What the elevated copy runs, here in the test's process.
    std::function<quint32(const QString &)> elevatedTask(QStringList &tasks)
    {
        // Holds this object and the list by reference, so it must not be called after either is
        // gone.
        return [this, &tasks](const QString &task) {
            tasks << task;
            return runServiceTask(*control, task);
        };
    }
    std::shared_ptr<ServiceControl> control;
};

class ServiceStartFailureTest : public ServiceStartupTest
{
protected:
    // Replaces the fake service and its task from the base fixture with the real ones, on a port
    // where nothing answers. Must be called before start().
    void startWithSilentPort(RealServiceControl &real)
    {
        // Nothing listens: the old "runs but takes no connection" would follow soon.
        folder.settings().messageLinkPort = closedPort();
        folder.saveSettings();
        desktop.service = real.control;
        desktop.runElevated = real.elevatedTask(tasks);
        desktop.beforeStartup = [](desktop::TfrmMain &window) {
            window.state().linkStatus().SetServicePortWait(300);
            window.state().linkStatus().SetReconnectInterval(100);
        };
    }
    // The boxes after the start and a few reconnects.
    QStringList errorsAfterAWhile()
    {
        // Far longer than the 300 and 100 set for the port wait and the reconnects, so a second
        // box would have appeared by now.
        QTest::qWait(2000);
        return desktop.dialogs->errors;
    }
};

TEST_F(ServiceStartFailureTest, NoServiceProgramBesideTheDesktopIsToldOnce)
{
    QTemporaryDir elsewhere; // a desktop program file with no service program beside it
    RealServiceControl real(elsewhere.filePath(QStringLiteral("VeriDane")), folder.path());
    startWithSilentPort(real);
    ASSERT_TRUE(desktop.start());
    // Comparing the whole list also shows that no second box about a silent port followed.
    EXPECT_EQ(errorsAfterAWhile(),
              QStringList{monitoringOff +
                          QStringLiteral("\n\nDer Dienst ist auf diesem Computer nicht installiert "
                                         "(oder sein Zustand ist nicht lesbar).")});
    EXPECT_TRUE(tasks.isEmpty()); // nobody was asked for a password
}

// The service program starts and ends at once because it cannot write its pid file: the user
// learns that, not that the service runs.
TEST_F(ServiceStartFailureTest, AServiceThatEndsAtOnceInAReadOnlyFolderIsToldOnce)
{
    // The variable must name the folder that holds both built programs, since the service program
    // is looked for beside the desktop.
    const QString programFile =
        QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("VeriDane"));
    ASSERT_TRUE(QFileInfo(QFileInfo(programFile).dir().filePath(QStringLiteral("VeriDane_Service")))
                    .isExecutable());
    RealServiceControl real(programFile, folder.path());
    startWithSilentPort(real);
    // Stopped, and not unknown: the service program was found, so the failure to come is due to
    // the folder alone.
    ASSERT_EQ(real.control->status(), service_status::stopped);
    // Declared after the service control and so destroyed before it: the folder can be written to
    // again when a service left running is stopped.
    ReadOnlyFolder readOnly(folder.path());
    // Where the lock has no effect the service would start normally, so the test is skipped rather
    // than failed.
    if (!readOnly.holds())
        GTEST_SKIP() << "this user can write into every folder here";
    ASSERT_TRUE(desktop.start());
    // Here the user was asked once, unlike when the service program is missing, as there was
    // something to start.
    EXPECT_EQ(tasks, QStringList{QStringLiteral("/start_service")});
    EXPECT_EQ(errorsAfterAWhile(),
              QStringList{monitoringOff +
                          QStringLiteral("\n\nDer Dienst wurde gestartet, hat sich aber sofort "
                                         "wieder beendet. Der Programmordner %1 ist "
                                         "schreibgeschützt: Der Dienst kann dort seine "
                                         "Pid-Datei nicht anlegen.")
                              .arg(folder.path())});
    EXPECT_EQ(real.control->status(), service_status::stopped);
}

} // namespace
