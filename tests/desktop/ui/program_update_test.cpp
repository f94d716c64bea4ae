// The program update as the user meets it: the menu entry, the question, the wizard and what
// follows a checked download, and the update script and the check at start-up. The server is a
// local folder here; tests/desktop/core/update runs the same steps against sshd.

#include "desktop/core/update/update_control.h"
#include "desktop/core/update/update_fixture.h"
#include "desktop/core/update/update_settings.h"
#include "desktop/core/update/update_signature.h"
#include "desktop/core/update/update_steps.h"
#include "desktop/ui/main_actions.h"
#include "desktop/ui/program_update.h"
#include "desktop/ui/update_wizard.h"
#include "desktop_window_fixture.h"
#include "platform/elevation/elevation.h"
#include "platform/service_control/service_status.h"
#include "program_folder_fixture.h"
#include "recording_dialogs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace desktop;
using namespace update_testing;

namespace {

// Drives the program update with the outside world replaced by hooks: service control, restart,
// file fetching and the modal wizard become lambdas that count calls and change fixture members.
// The installed program is a text file saying 1.0, and a signed 1.1 lies in a server folder. A
// test normally writes the settings, adjusts the members or the hooks, and then starts a check or
// a pending script. It judges the outcome by the counters, the recorded dialogs, the trace and the
// text now in the program file. The later tests send the same steps through the start of the main
// window.
class ProgramUpdateTest : public ::testing::Test
{
protected:
    // No server address is written here, so a test that wants a successful check must call
    // configureServer() first.
    ProgramUpdateTest()
    {
        writeFile(program("VeriDane"), "program version 1.0");
        writeFile(keyFile(), keys.publicPem);
        server.publish("1.1", {{"VeriDane", "program version 1.1"}});
    }

    // Without a name this is the folder itself. A name may hold a subfolder:
    // program("Update/VeriDane") lies in the Update folder below the program.
    QString program(const QString &name = {}) const
    {
        return name.isEmpty() ? dir.filePath("program") : dir.filePath("program/" + name);
    }
    QString keyFile() const { return dir.filePath("update_key.pem"); }
    void configureServer()
    {
        // QSettings writes its changes at the latest when it is destroyed, so the ini file is
        // complete once this method returns.
        QSettings ini(program("veridane.ini"), QSettings::IniFormat);
        ini.setValue("Update/Server", "127.0.0.1");
        ini.setValue("Update/PublicKeyFile", keyFile());
    }

    // The hooks of a program with version 1.0, the server a local folder, a running service
    // that the elevated stop stops.
    TProgramUpdateHooks hooks()
    {
        TProgramUpdateHooks h;
        h.programFolder = program();
        h.programFile = program("VeriDane");
        // The list is taken as it stands now, so a test must add its switches before it calls
        // hooks().
        h.arguments = arguments;
        h.dialogs = &dialogs;
        h.installedVersion = "1.0";
        // The settings are ignored and the configured address is never contacted. It must still be
        // set, because the check gives up without a server.
        h.fetcher = [this](const update::UpdateSettings &) {
            return folderFetcher(dir.filePath("server"));
        };
        // Reads the member at each call, so a status changed by the stop or start hook is seen by
        // the next query.
        h.serviceStatus = [this] {
            return serviceStatus;
        };
        // Reports 0 even when serviceStops is false. Only the status afterwards then tells that
        // the service is still running.
        h.stopService = [this] {
            ++stops;
            if (serviceStops)
                serviceStatus = service_status::stopped;
            return quint32(0);
        };
        h.startService = [this] {
            ++starts;
            serviceStatus = service_status::running;
            return quint32(0);
        };
        // Only counts: the test process lives on and can look at the files that the restarted
        // program would find.
        h.restartProgram = [this] {
            ++restarts;
        };
        // Stands in for the modal loop: it starts the download itself and handles events until it
        // ends, for 30 seconds at most. Text and progress are copied because the tests look at
        // them after the wizard's caller has returned. The cast to a reference throws if another
        // kind of dialog arrives. EXPECT is used because ASSERT cannot stand in a lambda that
        // returns a value.
        h.runModal = [this](QDialog &dialog) {
            auto &wizard = dynamic_cast<TUpdateWizard &>(dialog);
            ++wizards;
            EXPECT_EQ(wizard.windowTitle(), "Programm Aktualisierung");
            wizard.startDownload();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.downloading(); }, 30000));
            wizardText = wizard.resultText();
            wizardProgress = wizard.progressValue();
            return wizard.result();
        };
        h.trace = [this](const QString &text) {
            traced << text;
        };
        return h;
    }
    // Searches every line since the start of the test, as nothing empties the list. Where two
    // checks run in one test, a match may come from either.
    bool traceHas(const QString &fragment) const
    {
        return std::any_of(traced.begin(), traced.end(),
                           [&](const QString &line) { return line.contains(fragment); });
    }

    // Members are built in the order of declaration. The server folder needs the directory and the
    // keys, so both must stay above it; the directory is also removed after the server object is
    // gone.
    QTemporaryDir dir;
    TestKeys keys = makeTestKeys();
    UpdateServerFolder server{dir.filePath("server"), update::updateSource(false), keys};
    desktop_testing::RecordingDialogs dialogs;
    QWidget window;
    QStringList arguments{"VeriDane"};
    int serviceStatus = service_status::running;
    bool serviceStops = true;
    int stops = 0;
    int starts = 0;
    int restarts = 0;
    int wizards = 0;
    QString wizardText;
    int wizardProgress = 0;
    QStringList traced;
};

TEST_F(ProgramUpdateTest, AnyFailureOfTheMenuCheckSaysNoConnection)
{
    // Built before the server is configured. The second check below still gets as far as the
    // signature, so the settings are read at each check and not kept from the constructor.
    TProgramUpdate update(&window, hooks());
    update.aclCheckForUpdateExecute();
    EXPECT_EQ(dialogs.errors, QStringList{"Keine Internetverbindung vorhanden!"});
    EXPECT_TRUE(traceHas("no update server set"));

    configureServer();
    server.signControlWithOtherKey();
    update.aclCheckForUpdateExecute();
    // One error from each of the two checks. The user sees the same text both times; only the
    // trace tells the causes apart.
    EXPECT_EQ(dialogs.errors.size(), 2);
    EXPECT_EQ(dialogs.errors.last(), "Keine Internetverbindung vorhanden!");
    EXPECT_TRUE(traceHas("signature does not verify"));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(wizards, 0);
}

TEST_F(ProgramUpdateTest, NoNewerVersionOffersNothing)
{
    configureServer();
    TProgramUpdateHooks h = hooks();
    // Equal to the published version: 1.1 against 1.1 is not newer.
    h.installedVersion = "1.1";
    TProgramUpdate update(&window, h);
    update.aclCheckForUpdateExecute();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // Counted before startupCheck() runs, so this one message belongs to the menu check.
    EXPECT_EQ(dialogs.informations.size(), 1);
    EXPECT_FALSE(update.startupCheck());
}

TEST_F(ProgramUpdateTest, AcceptedUpdateStopsTheServicePlacesTheScriptAndRestarts)
{
    configureServer();
    TProgramUpdate update(&window, hooks());
    update.aclCheckForUpdateExecute();
    // Comparing the whole list also proves that the question came exactly once.
    EXPECT_EQ(dialogs.questions, QStringList{"Eine neue Programmversion ist verfügbar!"});
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(wizardProgress, 1000);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << qPrintable(dialogs.errors.join('\n'));
    EXPECT_TRUE(QFile::exists(program(update::updateScriptName)));
    EXPECT_EQ(readFile(update::stagingFolderOf(program()) + "/VeriDane"), "program version 1.1");
    // The installed program is replaced only by the script at the next start.
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.0");
}

TEST_F(ProgramUpdateTest, ServiceThatDoesNotStopPreventsTheRestart)
{
    configureServer();
    serviceStops = false;
    TProgramUpdate update(&window, hooks());
    update.aclCheckForUpdateExecute();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(dialogs.errors, QStringList{"Der Veridane-Dienst wurde nicht beendet! Vor dem "
                                          "Update muss der Dienst beendet sein!"});
    // A script left here would be found by the next start although this update was given up.
    EXPECT_FALSE(QFile::exists(program(update::updateScriptName)));
}

TEST_F(ProgramUpdateTest, ServiceNotInstalledCountsAsStopped)
{
    configureServer();
    serviceStatus = service_status::notAvailable;
    TProgramUpdate update(&window, hooks());
    update.aclCheckForUpdateExecute();
    // With no service there is nothing to stop, and the update goes on to the restart.
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(restarts, 1);
}

TEST_F(ProgramUpdateTest, SpoiledDownloadLeavesTheProgramAndTheScriptAlone)
{
    configureServer();
    TProgramUpdateHooks h = hooks();
    h.fetcher = [this](const update::UpdateSettings &) {
        // The file changes on the server between the check and the download.
        server.overwrite("VeriDane", "program version 6.6");
        return folderFetcher(dir.filePath("server"));
    };
    TProgramUpdate update(&window, h);
    update.aclCheckForUpdateExecute();
    EXPECT_EQ(wizards, 1);
    EXPECT_TRUE(wizardText.contains("unverändert")) << qPrintable(wizardText);
    // The download is checked before the service is touched, so a bad one causes no interruption.
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(QFile::exists(program(update::updateScriptName)));
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.0");
}

// A user's desktop may not write the root-owned program folder: the download goes to the
// user's cache, and root takes it over only after checking it again.
TEST_F(ProgramUpdateTest, ReadOnlyProgramFolderStagesForTheUserAndRootTakesOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "root's take-over makes root-owned files";
    configureServer();
    TProgramUpdateHooks h = hooks();
    // Root could write the folder anyway, so the answer has to be forced to reach the path through
    // the user's cache.
    h.programFolderWritable = [] {
        return false;
    };
    h.userStagingFolder = dir.filePath("cache/Update");
    TProgramUpdate update(&window, h);
    update.aclCheckForUpdateExecute();
    EXPECT_EQ(wizards, 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << qPrintable(dialogs.errors.join('\n'));
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(traceHas("staging folder " + dir.filePath("cache/Update")));
    EXPECT_EQ(readFile(dir.filePath("cache/Update/VeriDane")), "program version 1.1");
    // The take-over copies: the file is now in the user's cache and in the program's own staging
    // folder.
    EXPECT_EQ(readFile(update::stagingFolderOf(program()) + "/VeriDane"), "program version 1.1");
    struct stat st
    {};
    // lstat does not follow a link, so a link in place of the script would show its own mode. A
    // failure must end the test, because the zeroed st would pass the owner check below.
    ASSERT_EQ(::lstat(QFile::encodeName(program(update::updateScriptName)).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    // The mask removes the file type: 0100644 & 07777 leaves 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.0");
}

TEST_F(ProgramUpdateTest, RefusedElevationSaysSoAndLeavesTheProgramAlone)
{
    // A refusal by the user has its own text; the other two codes share one.
    const struct
    {
        quint32 code;
        const char *says;
    } cases[] = {
        {elevation::cancelled, "Die Administratorrechte für das Update wurden nicht erteilt."},
        {elevation::accessDenied, "Das Update konnte nicht mit Administratorrechten eingerichtet"},
        {elevation::fileNotFound, "Das Update konnte nicht mit Administratorrechten eingerichtet"},
    };
    configureServer();
    for (const auto &c : cases) {
        // All cases run in one fixture, so what the previous one left must be reset. The restarts
        // need no reset, as they stay 0 throughout.
        dialogs.errors.clear();
        serviceStatus = service_status::running;
        stops = starts = 0;
        TProgramUpdateHooks h = hooks();
        h.programFolderWritable = [] {
            return false;
        };
        h.userStagingFolder = dir.filePath("cache/Update");
        QStringList staged;
        // Takes the place of root's take-over and returns the code of the case. Nothing is copied,
        // so the program's own staging folder must not appear.
        h.installStagedUpdate = [&](const QString &folder) {
            staged << folder;
            return c.code;
        };
        TProgramUpdate update(&window, h);
        update.aclCheckForUpdateExecute();
        EXPECT_EQ(staged, QStringList{dir.filePath("cache/Update")}) << c.code;
        // Ends the test if the list is empty, since first() needs an element.
        ASSERT_EQ(dialogs.errors.size(), 1) << c.code;
        EXPECT_TRUE(dialogs.errors.first().startsWith(QString::fromUtf8(c.says)))
            << qPrintable(dialogs.errors.first());
        EXPECT_TRUE(
            dialogs.errors.first().endsWith("Das installierte Programm bleibt unverändert."));
        // This text was copied before runModal returned, so the refusal is already known while the
        // wizard is open.
        EXPECT_TRUE(wizardText.contains(QString::fromUtf8(c.says))) << qPrintable(wizardText);
        EXPECT_EQ(restarts, 0);
        // The service stopped for the update runs again.
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(serviceStatus, service_status::running);
        EXPECT_FALSE(QFile::exists(program(update::updateScriptName)));
        EXPECT_FALSE(QFile::exists(update::stagingFolderOf(program())));
        EXPECT_EQ(readFile(program("VeriDane")), "program version 1.0");
    }
}

TEST_F(ProgramUpdateTest, DeclinedOfferRunsNoWizard)
{
    configureServer();
    dialogs.answerYes = false;
    TProgramUpdate update(&window, hooks());
    // False although a newer version exists: after a declined offer the start goes on as usual.
    EXPECT_FALSE(update.startupCheck());
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(wizards, 0);
}

TEST_F(ProgramUpdateTest, StartupCheckFailsQuietly)
{
    configureServer();
    server.remove(update::updateScriptName);
    QFile::remove(dir.filePath("server") + update::updateSource(false).controlFile);
    TProgramUpdate update(&window, hooks());
    EXPECT_FALSE(update.startupCheck());
    // The same failure from the menu entry would show an error; at start-up it goes to the trace
    // only.
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(traceHas("control file"));
}

TEST_F(ProgramUpdateTest, TestSwitchChecksTheTestFolder)
{
    configureServer();
    // Shares the root folder and the keys with the normal server folder and differs only in the
    // source chosen by true.
    UpdateServerFolder testServer(dir.filePath("server"), update::updateSource(true), keys);
    testServer.publish("1.3", {{"VeriDane", "program version 1.3"}});
    // Must come before hooks(), which takes over the argument list.
    arguments << "-TEST";
    dialogs.answerYes = false;
    TProgramUpdate update(&window, hooks());
    EXPECT_TRUE(update.testSwitch());
    update.aclCheckForUpdateExecute();
    // Version 1.3 is published only in the test source; reading the normal one would give 1.1.
    EXPECT_TRUE(traceHas("server has version 1.3"));
}

TEST_F(ProgramUpdateTest, UpdateScriptRunsAtStartOnlyWhenNothingRefusesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the script checks want root-owned files";
    // The temporary object is destroyed at the end of the statement, which writes the file. A key
    // is enough here; running a script needs no server.
    QSettings(program("veridane.ini"), QSettings::IniFormat)
        .setValue("Update/PublicKeyFile", keyFile());
    writeFile(program("Update/VeriDane"), "program version 1.1");
    writeFile(program(update::updateScriptName), installingScript());
    // The signature covers exactly the bytes written above, so the file mode is the only reason
    // for the first refusal.
    writeFile(program(update::updateScriptSignatureName),
              update::signData(installingScript(), keys.privatePem));
    const QByteArray path = QFile::encodeName(program(update::updateScriptName));

    ::chmod(path.constData(), 0666);
    TProgramUpdate refusing(&window, hooks());
    EXPECT_FALSE(refusing.runPendingUpdateScript());
    EXPECT_TRUE(traceHas("Update script skipped: the update script is writable by others"));
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.0");

    ::chmod(path.constData(), 0644);
    TProgramUpdate update(&window, hooks());
    EXPECT_TRUE(update.runPendingUpdateScript());
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.1");
    EXPECT_FALSE(QFile::exists(program(update::updateScriptName)));
    // The new program file starts in place of the old one, once.
    EXPECT_EQ(restarts, 1);
    // The script is gone after its run, so a second call finds nothing to do.
    EXPECT_FALSE(update.runPendingUpdateScript());
    EXPECT_EQ(restarts, 1);
}

// A script that stays would run at every start: it must not restart the program each time.
TEST_F(ProgramUpdateTest, ScriptThatStaysLeadsToNoRestart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the script checks want root-owned files";
    QSettings(program("veridane.ini"), QSettings::IniFormat)
        .setValue("Update/PublicKeyFile", keyFile());
    // Has no command that removes the script itself. The relative paths work only with the program
    // folder as working directory.
    const QByteArray script = "cp Update/VeriDane VeriDane\n";
    writeFile(program("Update/VeriDane"), "program version 1.1");
    writeFile(program(update::updateScriptName), script);
    writeFile(program(update::updateScriptSignatureName),
              update::signData(script, keys.privatePem));
    ::chmod(QFile::encodeName(program(update::updateScriptName)).constData(), 0644);
    TProgramUpdate update(&window, hooks());
    // False does not mean that the script was skipped: the program file below has been replaced.
    EXPECT_FALSE(update.runPendingUpdateScript());
    EXPECT_EQ(readFile(program("VeriDane")), "program version 1.1");
    EXPECT_EQ(restarts, 0);
}

// The main window: the menu entry before "Firmware-Update", and the check at start-up.
class MainWindowUpdateTest : public ProgramUpdateTest
{
protected:
    QString programFolder() const { return folder.path(); }
    // Hides the base method without overriding it. configureServer() would still write to the
    // base's folder, so these tests write their own ini file.
    QString keyFile() const { return folder.filePath("update_key.pem"); }

    testing_support::ProgramFolderFixture folder;
};

TEST_F(MainWindowUpdateTest, MenuEntryWithoutServerSaysNoConnection)
{
    desktop_testing::DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    const QMenu *file = desktop.main().menuBar()->actions().first()->menu();
    QAction *entry = desktop.main().programUpdate().aclCheckForUpdate();
    EXPECT_EQ(entry->text(), "Auf &Update prüfen...");
    const QList<QAction *> entries = file->actions();
    // Needed before the next line: for a missing entry indexOf gives -1, and -1 + 1 would compare
    // the first entry.
    ASSERT_TRUE(entries.contains(entry));
    EXPECT_EQ(entries.at(entries.indexOf(entry) + 1), desktop.main().actions().aclFirmwareUpdate());
    // Looked up before the entry is triggered, so the line comes from the check at start-up. That
    // check showed no dialog, which is why one error is expected below.
    EXPECT_TRUE(desktop.traceHas("no update server set"));
    desktop.main().programUpdate().aclCheckForUpdate()->trigger();
    EXPECT_EQ(desktop.dialogs->errors, QStringList{"Keine Internetverbindung vorhanden!"});
}

TEST_F(MainWindowUpdateTest, AcceptedUpdateAtStartSkipsTheDatabase)
{
    writeFile(keyFile(), keys.publicPem);
    {
        QSettings ini(folder.filePath("veridane.ini"), QSettings::IniFormat);
        ini.setValue("Update/Server", "127.0.0.1");
        ini.setValue("Update/PublicKeyFile", keyFile());
    }
    desktop_testing::DesktopWindow desktop(folder.path());
    // Must be set before start(). Only some hooks are replaced; folder, dialogs and trace stay
    // those of the window. The lambdas hold the fixture and not the local test, so they remain
    // valid after it is gone.
    desktop.adjustProgramUpdate = [this](TProgramUpdateHooks &h) {
        TProgramUpdateHooks test = hooks();
        h.fetcher = test.fetcher;
        h.installedVersion = "1.0";
        h.serviceStatus = test.serviceStatus;
        h.stopService = test.stopService;
        h.restartProgram = test.restartProgram;
        h.runModal = test.runModal;
    };
    desktop.start();
    EXPECT_EQ(desktop.dialogs->questions, QStringList{"Eine neue Programmversion ist verfügbar!"});
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(restarts, 1);
    // This trace line stands for the database set-up, which an accepted update must not reach.
    EXPECT_FALSE(desktop.traceHas("Config FireDAC"));
    EXPECT_TRUE(QFile::exists(folder.filePath(update::updateScriptName)));
}

} // namespace

namespace {

TEST_F(MainWindowUpdateTest, UpdateScriptThatReplacesTheProgramStartsTheNewOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the script checks want root-owned files";
    writeFile(keyFile(), keys.publicPem);
    QSettings(folder.filePath("veridane.ini"), QSettings::IniFormat)
        .setValue("Update/PublicKeyFile", keyFile());
    writeFile(folder.filePath("VeriDane"), "program version 1.0");
    writeFile(folder.filePath("Update/VeriDane"), "program version 1.1");
    writeFile(folder.filePath(update::updateScriptName), installingScript());
    writeFile(folder.filePath(update::updateScriptSignatureName),
              update::signData(installingScript(), keys.privatePem));
    ::chmod(QFile::encodeName(folder.filePath(update::updateScriptName)).constData(), 0644);

    desktop_testing::DesktopWindow desktop(folder.path());
    desktop.adjustProgramUpdate = [this](TProgramUpdateHooks &h) {
        h.programFile = folder.filePath("VeriDane");
        h.restartProgram = [this] {
            ++restarts;
        };
    };
    // False tells the caller to end: the restarted program takes over, and this one goes no
    // further.
    EXPECT_FALSE(desktop.start());
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(readFile(folder.filePath("VeriDane")), "program version 1.1");
    EXPECT_TRUE(desktop.traceHas("Run update script"));
    EXPECT_FALSE(desktop.traceHas("Config FireDAC"));
}

} // namespace
