/*
 * Drives the desktop's main window through its menu actions, tool buttons and tray icon, and
 * checks what opens, what gets started and what the user is told. The fixture gives a test its own
 * program folder and database; tests that change the settings save them before they construct the
 * window. A modal dialog blocks the call that triggers it, so a test either prepares a timer that
 * acts from within the dialog's event loop or takes the dialog over through the runModal hook.
 * Messages land in recorded lists that grow over a test, which is why the expected error counts
 * add up from step to step.
 */
#include "desktop/core/app/startup_decisions.h"
#include "desktop/ui/charts/graph_dialog.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop/ui/main_actions.h"
#include "desktop/ui/options_dialog.h"
#include "desktop/ui/tray_icon.h"
#include "desktop_window_fixture.h"
#include "pausable_tcp_proxy.h"
#include "platform/elevation/elevation_texts.h"
#include "program_folder_fixture.h"
#include "recording_mail_program.h"
#include "tests/desktop/core/link/framed_peer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace {

using desktop_testing::DesktopWindow;

// GoogleTest builds a new object of this class for each test, so devices, options and recorded
// programs do not carry over from one test to the next.
class MainActionsTest : public ::testing::Test
{
protected:
    MainActionsTest()
    {
        folder.addDevice(1, QStringLiteral("Becken"), 0, QStringLiteral("127.0.0.1"), 1);
        folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("°C"));
        // One recorded value, a minute old, for the first input of device 1; the chart test counts
        // exactly this one point. The commit is needed because the window reads in transactions of
        // its own, which do not see uncommitted rows.
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
                                  "INPUT1) VALUES (1, ?, 24.5)"),
                   {QDateTime::currentDateTime().addSecs(-60)});
        tr.commit();
    }

    // Started programs, in order.
    void recordPrograms(desktop::TMainActions &actions)
    {
        // Replaces the real start, so that nothing is launched. Returning true makes the caller
        // take the program as started; the arguments are ignored, so tests can check the program
        // path only. The hook captures the fixture, which outlives the window a test creates in
        // its body.
        actions.hooks().startProgram = [this](const QString &program, const QStringList &) {
            started << program;
            return true;
        };
    }

    // Members of the fixture are destroyed after the test body has ended, so the folder and its
    // database are still there while the test's local window shuts down.
    testing_support::ProgramFolderFixture folder;
    QStringList started;
};

// The texts as a user sees them, mnemonic ampersands included. Hidden actions are left out, so an
// entry that exists but is switched off counts as missing.
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            texts << action->text();
    return texts;
}

// The captions of a dialog's buttons, labels, tabs and groups.
QStringList captionsOf(const QDialog &dialog)
{
    // The window title goes in first, even when it is empty, so the result has at least one entry.
    // A caller can therefore tell "no dialog was seen" (empty list) from "a dialog without the
    // expected caption".
    QStringList texts{dialog.windowTitle()};
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    for (const QGroupBox *group : dialog.findChildren<QGroupBox *>())
        texts << group->title();
    for (const QTabWidget *tabs : dialog.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    return texts;
}

} // namespace

TEST_F(MainActionsTest, MenuEntriesAndTheChartToolButton)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    const QMenu *file = desktop.main().menuBar()->actions().first()->menu();
    const QStringList texts = entryTexts(file);
    EXPECT_TRUE(texts.contains("&Grafik"));
    EXPECT_TRUE(texts.contains("Bedienungs&anleitung"));
    EXPECT_TRUE(texts.contains("Firmware-Update"));
    // entryTexts skips invisible actions, so this holds whether the entry is absent or merely
    // hidden. SupportToolFromTheSetting covers the opposite case, with a tool set.
    EXPECT_FALSE(texts.contains("Suppor&t")); // no support tool set
    EXPECT_TRUE(texts.contains("Über..."));
    EXPECT_TRUE(texts.contains("D&atenbank..."));
    EXPECT_LT(texts.indexOf("&Grafik"), texts.indexOf("Firmware-Update"));
    EXPECT_EQ(texts.last(), "&Beenden");

    auto *button = desktop.main().findChild<QToolButton *>("btnGraphic");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->defaultAction()->toolTip(), "Anzeige der gespeicherte Werte in der Grafik");
    EXPECT_EQ(desktop.main().actions().aclGrafik()->shortcut(), QKeySequence("Ctrl+G"));

    // indexOf gives -1 for a missing text. As "&Grafik" was found above, its index is at least 0,
    // and anything required to come after it must be present too. The same reasoning carries along
    // the chain from the manual to the two log entries.
    EXPECT_LT(texts.indexOf("&Grafik"), texts.indexOf("&Werte (Tabellarisch)"));
    EXPECT_LT(texts.indexOf("Bedienungs&anleitung"), texts.indexOf("Programm&logging"));
    EXPECT_LT(texts.indexOf("Programm&logging"), texts.indexOf("Sensoren Logging"));
    EXPECT_EQ(desktop.main().actions().aclWerteTabellarisch()->shortcut(), QKeySequence("Ctrl+T"));
    EXPECT_EQ(desktop.main().actions().aclLogging()->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(desktop.main().actions().aclLogging_Sensor()->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(desktop.main().actions().aclProperties()->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_NE(desktop.main().findChild<QToolButton *>("btnEditValues"), nullptr);
    EXPECT_NE(desktop.main().findChild<QToolButton *>("btnEditDeviceProperties"), nullptr);
    EXPECT_LT(texts.indexOf("&Werte (Tabellarisch)"), texts.indexOf("&Konfiguration Geräte"));
}

// The values editor, both log viewers, the options and the settings editor open modally over the
// main window's database.
TEST_F(MainActionsTest, ValueAndLogDialogsOpenFromTheMenu)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    const struct
    {
        QAction *action;
        QString title;
    } cases[] = {
        {desktop.main().actions().aclWerteTabellarisch(), "Erfasste Werte"},
        {desktop.main().actions().aclLogging(), "Programmlogging"},
        {desktop.main().actions().aclLogging_Sensor(), "Logging Sensoren"},
        {desktop.main().actions().aclProperties(), "Einstellungen"},
        {desktop.main().actions().aclDeviceProperties(), "Einstellungen Veridane"},
    };
    for (const auto &c : cases) {
        QString title;
        // trigger() returns only when the dialog has closed, so the closing must come from a timer
        // started beforehand, which ticks inside the dialog's own event loop. It repeats every 50
        // ms because the dialog may not be active at the first tick. Being local to the pass, it
        // cannot close the dialog of the next case.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                dialog->reject();
            }
        });
        closer.start(50);
        c.action->trigger();
        // The title is set only by the timer, so it stays empty and fails here if the action
        // opened no dialog.
        EXPECT_EQ(title, c.title);
        EXPECT_TRUE(desktop.dialogs->errors.isEmpty())
            << desktop.dialogs->errors.join("; ").toStdString();
    }
}

// After OK in the options the devices are loaded again; a failed load is shown to the user.
TEST_F(MainActionsTest, ALoadErrorAfterTheOptionsIsShown)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(desktop.dialogs->errors.isEmpty());
    {
        // An input number the device records cannot hold.
        fb::Transaction tr = folder.database().begin();
        // Written after start(), so the load at startup succeeds and only the reload after the
        // options meets this row. The block ends the transaction before the dialog opens.
        tr.execute(QStringLiteral("INSERT INTO VERIDANE_EINSTELLUNGEN (VERIDANE_ID, EINGANG_ID, "
                                  "AKTIV, BEZEICHNUNG, MASSEINHEIT, ALARM_HL, ALARM_LL, HYSTERESE, "
                                  "FARBE, SKALA_LINKS, NACHKOMMASTELLEN, EXPORT_EMONCMS) "
                                  "VALUES (1, 9, TRUE, 'Neun', '', 999, 0, 0, 0, TRUE, 1, FALSE)"));
        tr.commit();
    }
    QTimer confirmer;
    QObject::connect(&confirmer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == "&OK")
                    QTest::mouseClick(button, Qt::LeftButton);
    });
    confirmer.start(50);
    desktop.main().actions().aclProperties()->trigger();
    // The list was empty before the dialog opened, so this single entry belongs to the options and
    // their reload. The check can follow directly because the reload has run by the time trigger()
    // returns.
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_TRUE(desktop.dialogs->errors.first().contains("input number 9"))
        << desktop.dialogs->errors.first().toStdString();
}

// The options dialog and the reload after its OK read the stored port alike: the port the dialog
// shows is the one the main window keeps, and a port neither can read is reported by both.
TEST_F(MainActionsTest, ThePortReadsAlikeInTheOptionsAndInTheReloadAfterThem)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    const struct
    {
        const char *stored;
        // For " 0587" the blank and the leading zero are dropped and both sides read 587. For
        // "fünfhundert" the dialog reports it once and the reload once, which makes 2 errors, and
        // the window ends up with 25.
        int port;   // after the reload
        int errors; // at the dialog's opening and after its OK
    } cases[] = {
        {" 0587", 587, 0},
        {"25", 25, 0},
        {"fünfhundert", 25, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        folder.setOption(5, QString::fromUtf8(c.stored));
        // All cases run in the same window and its error list keeps growing, so it is emptied
        // before each pass; otherwise the two errors of one case would count for the next.
        desktop.dialogs->errors.clear();
        // Stays -1, which no case expects, unless the timer really met the options dialog.
        int shownPort = -1;
        QTimer confirmer;
        QObject::connect(&confirmer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The port has to be read before the click below, since OK closes the dialog and only
            // what it showed while open is of interest.
            if (auto *options = qobject_cast<desktop::TdlgEinstellungen *>(dialog))
                shownPort = options->form().smtpPort;
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == "&OK")
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        confirmer.start(50);
        desktop.main().actions().aclProperties()->trigger();
        EXPECT_EQ(desktop.dialogs->errors.size(), c.errors)
            << desktop.dialogs->errors.join("; ").toStdString();
        // Each reported error must quote the stored text. For the readable ports the list is empty
        // and the loop does nothing.
        for (const QString &error : desktop.dialogs->errors)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.stored))) << error.toStdString();
        EXPECT_EQ(desktop.main().state().options().EMail_Port, c.port);
        if (c.errors == 0) {
            EXPECT_EQ(shownPort, c.port);
        }
    }
}

namespace {

// The device names the main window shows.
QStringList shownDevices(DesktopWindow &desktop)
{
    QStringList names;
    TVeridanesList<desktop::RVeridane> &list = desktop.state().VeridaneList();
    for (qsizetype i = 0; i < list.Count(); ++i)
        names << list.GetVeridane(i).VeridaneName.toText();
    return names;
}

// Unlike entryTexts this keeps separators and hidden actions, so comparing two results also
// notices entries that were merely hidden or regrouped.
QStringList menuEntries(const QMenu *menu)
{
    QStringList captions;
    for (const QAction *action : menu->actions())
        captions << action->text();
    return captions;
}

} // namespace

// The database goes away right after the options' OK: the window keeps the devices it shows,
// says so once in its own words, and reads them again once the database answers.
TEST_F(MainActionsTest, TheDevicesStayWhenTheReloadAfterTheOptionsCannotReadThem)
{
    folder.addDevice(2, QStringLiteral("Teich"), 0, QStringLiteral("127.0.0.1"), 2);
    // The proxy must take the real port before the settings are pointed at the proxy; in the other
    // order it would forward to itself. Only the window goes through it: the fixture can still
    // write to the database while the proxy is down.
    testing_support::PausableTcpProxy proxy(quint16(folder.settings().database.port));
    ASSERT_TRUE(proxy.start());
    folder.settings().database.server = QStringLiteral("127.0.0.1");
    folder.settings().database.port = proxy.port();
    folder.saveSettings();
    DesktopWindow desktop(folder.path());
    desktop.beforeStartup = [](desktop::TfrmMain &window) {
        // Set before startup so that the reload uses it from the beginning. With 200 ms between
        // tries, the one-second wait further down leaves room for several failed ones, and the
        // recovery at the end does not take long.
        window.state().deviceReload().SetRetryInterval(std::chrono::milliseconds(200));
    };
    ASSERT_TRUE(desktop.start());
    const QStringList before{QStringLiteral("Becken"), QStringLiteral("Teich")};
    ASSERT_EQ(shownDevices(desktop), before);
    const QMenu *downloads = desktop.main().deviceMenus().miDownloadDataMain();
    const QStringList menuBefore = menuEntries(downloads);
    ASSERT_TRUE(menuBefore.contains(QStringLiteral("Teich")));

    QTimer confirmer;
    QObject::connect(&confirmer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped at once, so that a later tick neither clicks again nor connects a second handler
        // to the same dialog. The handler must be connected before the click, because accepted is
        // emitted during it; the proxy is then down before the dialog's call returns to the
        // window.
        confirmer.stop();
        // The options are stored; the database goes before the window reads them again.
        QObject::connect(dialog, &QDialog::accepted, [&] { proxy.down(); });
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == "&OK")
                QTest::mouseClick(button, Qt::LeftButton);
    });
    confirmer.start(50);
    desktop.main().actions().aclProperties()->trigger();
    // Shows that the window did connect through the proxy. Had it reached the database directly,
    // taking the proxy down would have changed nothing and the checks below would prove nothing.
    ASSERT_TRUE(proxy.acceptedCount() > 0);

    // The old devices must survive everywhere they are shown: in the list, in the row counts of
    // the data sources and in the download menu. A reload that emptied any of these before reading
    // would fail here.
    EXPECT_EQ(shownDevices(desktop), before);
    EXPECT_EQ(desktop.state().VeridanesDataSource().rowCount(), 2);
    EXPECT_EQ(desktop.state().VeridanesDataSource3().rowCount(), 2);
    EXPECT_EQ(menuEntries(downloads), menuBefore);
    ASSERT_EQ(desktop.dialogs->errors.size(), 1)
        << desktop.dialogs->errors.join("; ").toStdString();
    EXPECT_TRUE(desktop.dialogs->errors[0].startsWith(
        QStringLiteral("Die Geräte konnten nicht neu aus der Datenbank gelesen werden.")))
        << desktop.dialogs->errors[0].toStdString();
    // The message to the service goes out although the window could not read its own devices
    // again.
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Send to Service, -1,ClearProperty,;")));

    // Retries while the database is away say nothing more; another user adds a device meanwhile.
    QTest::qWait(1000);
    // Still the one error from the first failure: the repeated tries stay silent, and the device
    // list is not touched by them.
    EXPECT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_EQ(shownDevices(desktop), before);
    folder.addDevice(3, QStringLiteral("Klima"), 0, QStringLiteral("127.0.0.1"), 3);

    proxy.up();
    const QStringList after{QStringLiteral("Becken"), QStringLiteral("Teich"),
                            QStringLiteral("Klima")};
    // Waits for the retry itself to bring the new device; nothing in the test triggers a reload.
    // The order counts as well, since the two lists are compared position by position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDevices(desktop) == after; }, 20000))
        << shownDevices(desktop).join(", ").toStdString();
    EXPECT_EQ(desktop.state().VeridanesDataSource().rowCount(), 3);
    EXPECT_EQ(desktop.state().VeridanesDataSource2().rowCount(), 3);
    EXPECT_TRUE(menuEntries(downloads).contains(QStringLiteral("Klima")));
    // Once a try has succeeded the retrying ends, and the recovery adds no further message to the
    // one shown at the failure.
    EXPECT_FALSE(desktop.state().deviceReload().RetryPending());
    EXPECT_EQ(desktop.dialogs->errors.size(), 1);
}

// Opens five dialogs after switching the running window from German to English. Each must show its
// English captions and must no longer show one chosen German caption, so a dialog translated only
// in part is noticed too.
TEST_F(MainActionsTest, DialogsOpenInEnglishAfterTheSwitch)
{
    folder.linkLanguageFolder();
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop.main().aclChangeLanguage(QStringLiteral("EN"));
    ASSERT_EQ(desktop.main().LanguageID(), 2);
    const struct
    {
        QAction *action;
        QStringList english;
        QString german; // a caption that must not show any more
    } cases[] = {
        {desktop.main().actions().aclWerteTabellarisch(),
         {"Recorded values", "Refresh", "From:", "To:"},
         "Aktualisieren"},
        {desktop.main().actions().aclLogging(), {"Program log", "Filter:", "Delete"}, "Löschen"},
        {desktop.main().actions().aclLogging_Sensor(), {"Sensor log", "Refresh"}, "Bis:"},
        {desktop.main().actions().aclProperties(),
         {"Options", "Devices", "E-mail", "Miscellaneous", "&Cancel"},
         "Geräte"},
        {desktop.main().actions().aclDeviceProperties(),
         {"Veridane settings", "Load settings:", "&Edit", "&Save", "Print"},
         "Einstellungen laden:"},
    };
    for (const auto &c : cases) {
        QStringList captions;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                captions = captionsOf(*dialog);
                dialog->reject();
            }
        });
        closer.start(50);
        c.action->trigger();
        // An empty list means the timer met no dialog. The test stops here, because the German
        // check below would pass on an empty list without having looked at anything.
        ASSERT_FALSE(captions.isEmpty()) << c.english.first().toStdString();
        for (const QString &english : c.english)
            EXPECT_TRUE(captions.contains(english))
                << english.toStdString() << " not in " << captions.join(" | ").toStdString();
        EXPECT_FALSE(captions.contains(c.german)) << c.german.toStdString();
    }
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty())
        << desktop.dialogs->errors.join("; ").toStdString();
    desktop.main().aclChangeLanguage(QStringLiteral("DE"));
}

TEST_F(MainActionsTest, ChartOpensModallyWithTheStoredValues)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    // -1 means the hook never ran, while 0 would mean a chart without values, so the two failures
    // can be told apart in the output.
    int points = -1;
    bool maximized = false;
    // The hook stands in for the modal loop: it gets the finished dialog, looks at it and returns
    // at once, so no timer is needed. The cast to a reference throws if a different kind of dialog
    // arrives.
    desktop.main().actions().hooks().runModal = [&](QDialog &dialog) {
        auto &graph = dynamic_cast<desktop::TdlgGraph &>(dialog);
        maximized = dialog.windowState() & Qt::WindowMaximized;
        graph.setChoice({11});
        // The fixture stored one row, so the series must hold exactly one point.
        points = graph.series(11)->dataCount();
        return int(QDialog::Rejected);
    };
    desktop.main().findChild<QToolButton *>("btnGraphic")->click();
    EXPECT_EQ(points, 1);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty())
        << desktop.dialogs->errors.join("; ").toStdString();
}

TEST_F(MainActionsTest, AboutBoxOpensModally)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    QString title;
    // With the hook in place the box is never run modally, and the title is taken from the dialog
    // that would have been shown.
    desktop.main().actions().hooks().runModal = [&](QDialog &dialog) {
        title = dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    desktop.main().actions().aclAbout()->trigger();
    EXPECT_EQ(title, "Infos");
}

TEST_F(MainActionsTest, ManualsOpenFromTheProgramFolderInTheLanguage)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop.main().actions().aclUsermanualSoftware()->trigger();
    desktop.main().actions().aclUsermanualVeridane()->trigger();
    // Counted from the end of the list, so addresses opened earlier do not disturb the check. The
    // software manual was triggered first and is therefore the last but one.
    ASSERT_GE(desktop.openedUrls.size(), 2);
    const QString dir = QDir(folder.path()).absolutePath();
    EXPECT_EQ(desktop.openedUrls[desktop.openedUrls.size() - 2].toLocalFile(),
              dir + "/Bedienungsanleitung_DE.pdf");
    EXPECT_EQ(desktop.openedUrls.last().toLocalFile(), dir + "/Veridaneanleitung_DE.pdf");
}

// Triggers the same action three times in one window: without service control, with a refused stop
// and with a successful one. The first two add one error each and start nothing; only the third
// starts the updater.
TEST_F(MainActionsTest, FirmwareUpdateOnlyWithTheServiceStopped)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop::TMainActions &actions = desktop.main().actions();
    recordPrograms(actions);

    // No service control: the service is not known to be stopped.
    actions.aclFirmwareUpdate()->trigger();
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_EQ(desktop.dialogs->errors[0],
              "Der Veridane-Dienst wurde nicht beendet! Deshalb kann das Programm für die "
              "Firmware-Update nicht gestartet werden!");

    // A refused elevation: its error, no updater.
    int status = 4;
    // The hook reads the local variable by reference, so a stop that changes it is seen by the
    // next query. In this test 1 means stopped, and 4 stands for a service that is not.
    actions.hooks().serviceStatus = [&] {
        return status;
    };
    actions.hooks().stopService = [] {
        return 1223;
    };
    actions.aclFirmwareUpdate()->trigger();
    ASSERT_EQ(desktop.dialogs->errors.size(), 2);
    EXPECT_EQ(desktop.dialogs->errors[1], elevation::errorText(1223));
    EXPECT_TRUE(started.isEmpty());

    // Stopped by the elevated copy: the updater starts by its full path, beside the program
    // file (the program folder of the test is a --home folder).
    actions.hooks().stopService = [&] {
        // Both are needed: the return value 0 says the stop went through, and the changed status
        // lets the action find the service stopped.
        status = 1;
        return 0;
    };
    actions.aclFirmwareUpdate()->trigger();
    // Comparing the whole list also shows that the two earlier attempts started nothing and that
    // this one started the updater just once.
    EXPECT_EQ(started,
              QStringList{QDir(QCoreApplication::applicationDirPath()).filePath("Flashdeck")});
}

// An updater that cannot be started must not leave the service stopped without a word:
// monitoring, alarms and recording would stay off.
TEST_F(MainActionsTest, AFirmwareUpdaterThatDoesNotStartIsNamedAndTheServiceRunsAgain)
{
    // Listening for a moment yields a free port number; once the peer stops listening, connections
    // to it find nobody. The desktop therefore stays in the waiting state that is checked below.
    FramedPeer nobody; // a port where no service listens
    folder.settings().messageLinkPort = nobody.port();
    nobody.stopListening();
    folder.saveSettings();
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop::TMainActions &actions = desktop.main().actions();
    const QString emptyFolder = folder.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(emptyFolder));
    // The startProgram hook is left alone here, unlike in the test above, so the missing file
    // really makes the start fail.
    actions.hooks().programFileFolder = emptyFolder; // no Flashdeck there
    int status = 4;
    QStringList tasks;
    // The course of the first attempt: status 4, stop sets it to 1, the updater fails to start,
    // start sets it back to 4. The task list records the order of the two service calls.
    actions.hooks().serviceStatus = [&] {
        return status;
    };
    actions.hooks().stopService = [&] {
        tasks << "stop";
        status = 1;
        return 0;
    };
    actions.hooks().startService = [&] {
        tasks << "start";
        status = 4;
        return 0;
    };
    actions.aclFirmwareUpdate()->trigger();
    EXPECT_EQ(tasks, (QStringList{"stop", "start"}));
    // Its port is awaited, rather than the next reconnect 15 s later.
    EXPECT_TRUE(desktop.state().linkStatus().WaitingForServicePort());
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_TRUE(desktop.dialogs->errors[0].contains(QDir(emptyFolder).filePath("Flashdeck")))
        << desktop.dialogs->errors[0].toStdString();
    EXPECT_TRUE(
        desktop.dialogs->errors[0].endsWith("\n\nDer Veridane-Dienst wurde wieder gestartet."));

    // A service that was stopped before stays as it was; a failed start is said as well.
    tasks.clear();
    // With the service already stopped, the action has nothing to stop and must not start it
    // afterwards either, although the updater fails again and adds the second error.
    status = 1;
    actions.aclFirmwareUpdate()->trigger();
    EXPECT_TRUE(tasks.isEmpty());
    status = 4;
    // This start reports 1223 and leaves the status at 1, so the service remains stopped and the
    // message has to tell the user so.
    actions.hooks().startService = [&] {
        tasks << "start";
        return 1223;
    };
    actions.aclFirmwareUpdate()->trigger();
    EXPECT_EQ(tasks, (QStringList{"stop", "start"}));
    // One error per attempt: the restarted service, the service that was stopped before, and now
    // the failed restart, which makes 3.
    ASSERT_EQ(desktop.dialogs->errors.size(), 3);
    EXPECT_TRUE(desktop.dialogs->errors[2].contains(elevation::errorText(1223)));
}

TEST_F(MainActionsTest, SupportToolFromTheSetting)
{
    const QString tool = folder.filePath("remote-help");
    // An empty file with the execute right is enough as a tool, since recordPrograms only notes
    // the path and never runs it.
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    folder.settings().supportTool = tool;
    folder.saveSettings();

    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    recordPrograms(desktop.main().actions());
    EXPECT_TRUE(desktop.main().actions().aclSupport()->isVisible());
    desktop.main().actions().aclSupport()->trigger();
    EXPECT_EQ(started, QStringList{tool});
}

// The settings editor's mail goes to the service mailbox of the program's settings, with the
// program's version in the subject, through the mail program found on the PATH.
TEST_F(MainActionsTest, SettingsEditorMailsToTheServiceMailboxOfTheSettings)
{
    folder.settings().serviceMailAddress = QStringLiteral("service@nomvex.example");
    folder.saveSettings();
    {
        // A stored settings record for device 1, so the editor has something to send. The two data
        // blocks are filled with the character '0', not with zero bytes.
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("INSERT INTO GERAETE_EINSTELLUNGEN (VERIDANE_ID, GESPEICHERT_AM, "
                                  "FIRMWARE, FW_TYP, FW_VERSION, CONTROL_DATA, SOCKET_DATA, "
                                  "BEMERKUNGEN, STATUS) VALUES (1, ?, 'veridaneI V27 DE', 2, 27, "
                                  "?, ?, 'Download vom Gerät', 0)"),
                   {QDateTime::currentDateTime().addSecs(-60), QByteArray(12788, '0'),
                    QByteArray(238, '0')});
        tr.commit();
    }
    QTemporaryDir bin;
    const testing_support::RecordingMailProgram standIn(bin.path());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);

    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    bool mailed = false;
    // Nothing happens until an event loop runs, which is the dialog's own after the trigger below.
    // A single shot is enough and keeps the mail button from being clicked twice.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *email = dialog->findChild<QPushButton *>(QStringLiteral("btnEmail"))) {
            email->click();
            // Waits inside the timer's handler, up to 20 s, with events still processed and the
            // dialog still open. Only then is the dialog rejected, which lets trigger() return.
            mailed = QTest::qWaitFor([&] { return standIn.ran(); }, 20000);
        }
        dialog->reject();
    });
    desktop.main().actions().aclDeviceProperties()->trigger();
    // Put back before the assertions below, which may leave the test early and would otherwise
    // pass the changed path on to later tests.
    qputenv("PATH", path);

    ASSERT_TRUE(mailed);
    // contains() on a string list compares whole entries, so the address and the subject with its
    // version must each match a complete recorded line.
    const QStringList lines = standIn.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("service@nomvex.example")))
        << lines.join('|').toStdString();
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Vyk-Veridane-Visual V") + desktop::GetFileVersionText()));
    EXPECT_TRUE(lines.contains(QStringLiteral("attachment-exists")));
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty())
        << desktop.dialogs->errors.join("; ").toStdString();
}

// The report mails sit between the log viewers and the database entries; the tray icon is never
// shown, a click on it brings the window back and its "&Beenden" ends the program.
TEST_F(MainActionsTest, ReportMailEntriesAndTheTrayIcon)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    const QMenu *file = desktop.main().menuBar()->actions().first()->menu();
    const QStringList texts = entryTexts(file);
    EXPECT_LT(texts.indexOf("Sensoren Logging"), texts.indexOf("E-&Mail senden..."));
    EXPECT_LT(texts.indexOf("E-&Mail senden..."), texts.indexOf("D&atenbank..."));

    desktop::TTrayIcon &tray = desktop.main().trayIcon();
    EXPECT_FALSE(tray.icon().isVisible());
    EXPECT_EQ(tray.icon().toolTip(), "Vyk-VeriDane-Visual");
    QStringList trayTexts;
    // No filter here: a separator or a hidden entry would show up in the list and break the
    // comparison with the two expected texts.
    for (const QAction *action : tray.menu().actions())
        trayTexts << action->text();
    EXPECT_EQ(trayTexts, (QStringList{"&Wiederherstellen", "&Beenden"}));

    desktop.main().hide();
    // Called directly because the icon is not visible and so cannot be clicked by the test.
    tray.TrayIconClick();
    EXPECT_TRUE(desktop.main().isVisible());
    tray.menu().actions().last()->trigger();
    EXPECT_FALSE(desktop.main().isVisible());
    // Being hidden alone would also fit a window that merely went to the tray; the request to
    // close shows that the entry really ends the program.
    EXPECT_TRUE(desktop.main().closingRequested());
}
