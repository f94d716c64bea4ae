/*
 * Runs the desktop main window on a program folder made for the test and checks what the user
 * would meet: views, menus, boxes, colours, stored settings. A test builds a DesktopWindow on the
 * folder and calls start(); what start-up depends on, such as schema rows, settings or hooks, is
 * set before that call. Service messages go straight to the dispatcher or arrive as frames from a
 * FramedPeer on a local port. Results are read from the recorded dialogs, the trace, the data
 * sources or grabbed pixels. Tests about real message boxes replace the recording dialogs with
 * TScreenDialogs and wait in the event loop, because boxes appear on a tick and not at once.
 */
#include "desktop/core/app/file_opener.h"
#include "desktop/core/devices/grid_items.h"
#include "desktop/core/devices/veridanes_data_source.h"
#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/ui/device_card_delegate.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop/ui/device_grid.h"
#include "desktop/ui/link_status_panel.h"
#include "desktop/ui/splash_window.h"
#include "desktop_window_fixture.h"
#include "program_folder_fixture.h"
#include "tests/desktop/core/link/framed_peer.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using desktop::GridView;
using desktop_testing::DesktopWindow;
namespace item = desktop::item;

// These colours are compared exactly with grabbed pixels, so a cell that shades or blends its
// background would no longer match.
const QColor lime(0, 255, 0);
const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);

// GoogleTest creates a new fixture object for each test, so a test may change the folder or its
// database without affecting the next one.
class MainWindowTest : public ::testing::Test
{
protected:
    // Devices 1, 2 and 3 of the database become rows 0, 1 and 2 in the views and in the messages
    // of the service. The "&" in the first name matters: the menu tests check how it is doubled in
    // an entry and dropped from a question. The third device is the climate unit, which gets no
    // entry for clearing memory.
    MainWindowTest()
    {
        folder.addDevice(1, QStringLiteral("Riff & Co"), 0, QStringLiteral("127.0.0.1"), 1);
        folder.setInput(1, 1, true, QStringLiteral("Temperatur"), QStringLiteral("°C"));
        folder.addDevice(2, QStringLiteral("Teich"), 0, QStringLiteral("127.0.0.1"), 2);
        folder.addDevice(3, QStringLiteral("Klima"), 0, QStringLiteral("127.0.0.1"), 3, true, 1);
        folder.linkLanguageFolder();
    }

    // Replaces all version rows, so that the highest number given decides how start-up judges the
    // schema. Call it before start(): the program's current version is 8, so a highest value of 7
    // leads to an upgrade and 9 counts as newer.
    void setSchemaVersions(const QList<int> &versions)
    {
        fb::Transaction tr = folder.database().begin();
        tr.execute(QStringLiteral("DELETE FROM DATABASE_VERSION"));
        for (int v : versions)
            tr.execute(QStringLiteral("INSERT INTO DATABASE_VERSION (\"VERSION\") VALUES (?)"),
                       {v});
        // Another connection sees the rows only after the commit, so it has to come before the
        // window opens the database.
        tr.commit();
    }

    // As a fixture member it outlives the windows, which are local variables of the tests, and
    // several windows of one test can use the same database one after the other.
    testing_support::ProgramFolderFixture folder;
};

// Collects the message boxes now on screen; topLevelWidgets also lists hidden windows, hence the
// check. The pointers hold only until a box is closed and deleted, so callers ask again after
// closing one.
QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Draws the widget into an image and reads one pixel of it. The point is in the widget's own
// coordinates, so for a table or list both must refer to the viewport.
QColor pixelAt(QWidget *widget, const QPoint &point)
{
    return widget->grab().toImage().pixelColor(point);
}

TEST_F(MainWindowTest, StartsWithTheDevicesOfTheDatabaseAndARedLinkPanel)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    EXPECT_EQ(desktop.state().VeridanesDataSource().rowCount(), 3);
    EXPECT_EQ(desktop.state().VeridanesDataSource2().rowCount(), 3);
    EXPECT_EQ(desktop.state().VeridanesDataSource3().rowCount(), 3);
    EXPECT_EQ(desktop.state().VeridanesDataSource().index(0, item::VeridaneName).data().toString(),
              QStringLiteral("Riff & Co"));
    // No service listens in this test, so the panel stays offline while the devices still come
    // from the database.
    EXPECT_EQ(desktop.main().paWinService().panelState(), desktop::LinkPanelState::Offline);
    EXPECT_EQ(desktop.main().paWinService().text(), QStringLiteral("Win-Dienst"));
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty());
    EXPECT_TRUE(desktop.main().isVeridaneMaster());
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Config FireDAC")));
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("oParams: Password=")));
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Try to start Service")));
    // The message is in the trace although the link is offline. A trace line therefore shows that
    // a command was issued, not that it was delivered.
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Send to Service, -1,CheckProperty,;")));
    const QString password = folder.settings().database.password;
    // An empty text is contained in every line, so without this stop an empty password would make
    // the loop below fail for the wrong reason.
    ASSERT_FALSE(password.isEmpty());
    // The trace does log the parameter name "Password=", so this checks that its value does not
    // follow anywhere.
    for (const QString &line : desktop.trace())
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    EXPECT_EQ(desktop.main().databaseFile(), folder.databaseFile());
}

// The splash window must not outlive the start-up: left open it would stay in the middle of
// the screen and hide the buttons of every box behind it.
TEST_F(MainWindowTest, NoSplashWindowIsVisibleOnceTheMainWindowIsShown)
{
    DesktopWindow app(folder.path());
    auto *splash = new desktop::TdlgStarting;
    splash->show();
    // The hook runs inside start(), when the window exists but has not started up yet, so the
    // window knows the splash before it shows itself.
    app.beforeStartup = [splash](desktop::TfrmMain &window) {
        window.setSplash(splash);
    };
    ASSERT_TRUE(app.start());
    // The program's own event loop, as after start-up (deferred deletes follow its rules).
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    // The splash may already be deleted here, so its pointer is not used; the windows still alive
    // are searched by type instead.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<desktop::TdlgStarting *>(widget) && widget->isVisible())
            << "the splash window is still shown";
    EXPECT_TRUE(app.main().isVisible());
}

TEST(MainWindowStartTest, AStaleLanguageFileIsDeletedAtStart)
{
    // Uses a folder of its own rather than the fixture's, which links a language folder: mkdir
    // returns false for a name that already exists.
    testing_support::ProgramFolderFixture own;
    ASSERT_TRUE(QDir(own.path()).mkdir(QStringLiteral("Language")));
    const QString stale = own.filePath(QStringLiteral("Language/veridane_desktop_en.qm"));
    {
        // setFileTime needs an open file, so the date is set inside this block; the closing brace
        // then closes the file before the program starts and looks at it.
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)),
                                     QFileDevice::FileModificationTime));
    }
    DesktopWindow app(own.path());
    ASSERT_TRUE(app.start());
    EXPECT_FALSE(QFile::exists(stale));
}

TEST_F(MainWindowTest, DeviceMenusHoldTheControllersAndAnEntryForAll)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop::TDeviceCommandMenus &menus = desktop.main().deviceMenus();
    // Both menus that act on all devices carry the same caption, so the entries are told apart by
    // object name and not by text.
    for (const QString name : {"smiClearMemory_All", "smiDownloadData_All"}) {
        QAction *all = menus.entry(name);
        ASSERT_TRUE(all) << name.toStdString();
        EXPECT_TRUE(all->isVisible());
        EXPECT_EQ(all->text(), QStringLiteral("Alle Geräte"));
    }
    EXPECT_EQ(menus.entry("smiDownloadData_All")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // In a menu text "&&" is drawn as one "&"; a single one would vanish and mark the next
    // character as the shortcut key.
    EXPECT_EQ(menus.entry("smiClearMemory_0")->text(), QStringLiteral("Riff && Co"));
    // The number at the end of a name is the row of the device, counted from 0, so _1 is "Teich",
    // the device with database number 2.
    EXPECT_TRUE(menus.entry("smiDownloadToFile_1"));
    EXPECT_FALSE(menus.entry("smiClearMemory_2")); // the climate unit
    // Three entries are the one for all devices plus the two controllers. The menu for saving to a
    // file has just the two controllers, since a file is chosen for one device at a time.
    EXPECT_EQ(menus.miClearMemoryMain()->actions().size(), 3);
    EXPECT_EQ(menus.miDownloadToFileMain()->actions().size(), 2);
}

TEST_F(MainWindowTest, CommandsWhileTheLinkIsDownWarnAndKeepTheMenus)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop::TDeviceCommandMenus &menus = desktop.main().deviceMenus();

    // The recording dialogs answer yes unless told otherwise, so the command passes its question
    // and then fails on the missing link.
    menus.ClearMemoryItemClick(menus.entry("smiClearMemory_0"));
    ASSERT_EQ(desktop.dialogs->questions.size(), 1);
    // The name is taken without its "&", which leaves the two blanks around it side by side: "Riff
    // & Co" becomes "Riff  Co".
    EXPECT_TRUE(desktop.dialogs->questions[0].contains(QStringLiteral("im Gerät Riff  Co ")))
        << desktop.dialogs->questions[0].toStdString();
    menus.DownloadDataItemClick(menus.entry("smiDownloadData_All"));
    // One warning comes from clearing and one from downloading; downloading asks no question
    // first, so the count of questions stays at one.
    ASSERT_EQ(desktop.dialogs->warnings.size(), 2);
    EXPECT_TRUE(desktop.dialogs->warnings[0].contains(QStringLiteral("nicht gelöscht werden")));
    EXPECT_TRUE(desktop.dialogs->warnings[1].contains(QStringLiteral("nicht heruntergeladen")));
    // A download that never started gets no finished message from the service, so menus disabled
    // here would stay disabled.
    EXPECT_TRUE(menus.downloadMenusEnabled());
}

TEST_F(MainWindowTest, AClearMemoryAnsweredNoSendsNothing)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop.dialogs->answerYes = false;
    desktop::TDeviceCommandMenus &menus = desktop.main().deviceMenus();
    menus.ClearMemoryItemClick(menus.entry("smiClearMemory_All"));
    ASSERT_EQ(desktop.dialogs->questions.size(), 1);
    EXPECT_TRUE(desktop.dialogs->questions[0].contains(QStringLiteral("auf allen Geräten")));
    // With the link down, a command that went on after the answer would have warned, as in the
    // test before. No warning and no trace line together show that it stopped at the question.
    EXPECT_TRUE(desktop.dialogs->warnings.isEmpty());
    EXPECT_FALSE(desktop.traceHas(QStringLiteral("ClearMemory")));
}

TEST_F(MainWindowTest, ASavedDownloadWithAForbiddenFileNameIsRefused)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    // The semicolon ends a message on the link and the comma separates its fields, so a file name
    // holding one would cut the command apart.
    desktop.dialogs->fileToSave = folder.filePath(QStringLiteral("a;b.xlsx"));
    desktop::TDeviceCommandMenus &menus = desktop.main().deviceMenus();
    menus.DownloadToFileItemClick(menus.entry("smiDownloadToFile_1"));
    // The save dialog is shown once and the name is refused only after the user has chosen it,
    // before a command is issued.
    EXPECT_EQ(desktop.dialogs->saveTitles, QStringList{QStringLiteral("Daten sichern...")});
    ASSERT_EQ(desktop.dialogs->warnings.size(), 1);
    EXPECT_FALSE(desktop.traceHas(QStringLiteral("StartDownloadToFile")));
}

TEST_F(MainWindowTest, LanguageSwitchTranslatesAtRunTimeAndIsStored)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    EXPECT_TRUE(desktop.main().languageMenu()->menuAction()->isVisible());
    // German has the ID 1 and English the ID 2; the settings store the letters DE or EN instead.
    EXPECT_EQ(desktop.main().LanguageID(), 1);
    EXPECT_EQ(desktop.grid().tabText(0), QStringLiteral("Übersicht"));

    desktop.main().aclChangeLanguage(QStringLiteral("EN"));
    // The texts are checked right after the call, without running the event loop: tabs, panel,
    // column headers and device menus all have to be translated before aclChangeLanguage returns.
    EXPECT_EQ(desktop.grid().tabText(0), QStringLiteral("Overview"));
    EXPECT_EQ(desktop.grid().tabText(2), QStringLiteral("List view"));
    EXPECT_EQ(desktop.main().paWinService().text(), QStringLiteral("Service"));
    EXPECT_EQ(desktop.state().VeridanesDataSource().headerData(item::VeridaneName, Qt::Horizontal),
              QStringLiteral("Name"));
    EXPECT_EQ(desktop.main().deviceMenus().entry("smiClearMemory_All")->text(),
              QStringLiteral("All devices"));
    EXPECT_EQ(desktop.main().LanguageID(), 2);
    EXPECT_EQ(desktop.settings->language(), QStringLiteral("EN"));
    // The service is told whether or not the link is up.
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Send to Service, -1,SwitchLanguage,EN;")));

    desktop.main().aclChangeLanguage(QStringLiteral("DE"));
    EXPECT_EQ(desktop.grid().tabText(0), QStringLiteral("Übersicht"));
    EXPECT_EQ(desktop.settings->language(), QStringLiteral("DE"));
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Send to Service, -1,SwitchLanguage,DE;")));
}

TEST_F(MainWindowTest, TheStoredLanguageIsUsedAtTheNextStart)
{
    {
        DesktopWindow first(folder.path());
        ASSERT_TRUE(first.start());
        first.main().aclChangeLanguage(QStringLiteral("EN"));
        first.settings->sync();
        DesktopWindow second(folder.path());
        // Both windows share one settings object, since a DesktopWindow otherwise has a user
        // configuration of its own and would know nothing of the first one's choice.
        second.settings = first.settings;
        // The first window has to be gone before the second starts, because a window stores its
        // layout in the shared settings when it ends.
        first.window.reset();
        ASSERT_TRUE(second.start());
        EXPECT_EQ(second.grid().tabText(1), QStringLiteral("Card view"));
        EXPECT_EQ(second.main().LanguageID(), 2);
        // Goes back to German because translators belong to the application and not to a window;
        // the other tests expect German texts.
        second.main().aclChangeLanguage(QStringLiteral("DE"));
    }
}

TEST_F(MainWindowTest, AnOlderSchemaIsUpgradedAndTheProgramEnds)
{
    setSchemaVersions({1, 2, 3, 4, 5, 6, 7});
    DesktopWindow desktop(folder.path());
    // An upgrade ends the run, so start() returns false although nothing failed. The empty error
    // list and the two informations, one before and one after the upgrade, tell this case from a
    // real failure.
    EXPECT_FALSE(desktop.start());
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty())
        << desktop.dialogs->errors.join('\n').toStdString();
    ASSERT_EQ(desktop.dialogs->informations.size(), 2);
    EXPECT_EQ(desktop.dialogs->informations[0],
              QStringLiteral("Die Datenbank %1 wird nun aktualisiert.").arg(folder.databaseFile()));
    EXPECT_EQ(desktop.dialogs->informations[1],
              QStringLiteral("Die Datenbank %1 wurde erfolgreich aktualisiert. Bitte starten sie "
                             "das Veridane-Programm neu!")
                  .arg(folder.databaseFile()));
    EXPECT_TRUE(desktop.main().closingRequested());
    // The devices are not loaded after an upgrade: the user has to start the program again first.
    EXPECT_EQ(desktop.state().VeridanesDataSource().rowCount(), 0);
    EXPECT_TRUE(desktop.traceHas(QStringLiteral("Service status -1")));
    // A transaction begun only now sees what the upgrade committed: the highest version was 7 and
    // has to be 8.
    fb::Transaction tr = folder.database().begin();
    EXPECT_EQ(
        tr.queryValue(QStringLiteral("SELECT MAX(\"VERSION\") FROM DATABASE_VERSION")).toInt(), 8);
    tr.commit();
}

TEST_F(MainWindowTest, ANewerSchemaIsReportedAndTheProgramGoesOn)
{
    // The highest row, 9, lies above the program's 8. The user is told that the two do not match,
    // but start-up goes on and loads the devices.
    setSchemaVersions({8, 9});
    DesktopWindow desktop(folder.path());
    EXPECT_TRUE(desktop.start());
    ASSERT_EQ(desktop.dialogs->informations.size(), 1);
    EXPECT_TRUE(desktop.dialogs->informations[0].contains(QStringLiteral("nicht mit der")));
    EXPECT_EQ(desktop.state().VeridanesDataSource().rowCount(), 3);
}

TEST_F(MainWindowTest, SeveralDatabaseFilesAreChosenByTheUser)
{
    // An empty file is enough, since the files are offered by name; the test never chooses this
    // one.
    QFile other(folder.filePath(QStringLiteral("Archiv.fdb")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Kept outside the block because the list is needed after the first window is gone.
    QStringList offered;
    {
        DesktopWindow cancelled(folder.path());
        // Without a chosen index the dialog counts as cancelled, which ends the program before a
        // database is opened.
        EXPECT_FALSE(cancelled.start());
        offered = cancelled.dialogs->offeredDatabases;
        EXPECT_TRUE(cancelled.main().closingRequested());
        EXPECT_EQ(cancelled.state().VeridanesDataSource().rowCount(), 0);
    }
    ASSERT_EQ(offered.size(), 2);
    ASSERT_TRUE(offered.contains(folder.databaseFile()));

    DesktopWindow chosen(folder.path());
    // The remembered index 5 lies beyond the two files offered. It is still passed to the dialog
    // as it is, and the new choice then replaces it in the settings.
    chosen.settings->storeDatabaseChoice(5);
    // The position is looked up in the list of the first run, so the test does not depend on the
    // order in which the files are offered.
    chosen.dialogs->chosenDatabase = int(offered.indexOf(folder.databaseFile()));
    ASSERT_TRUE(chosen.start());
    EXPECT_EQ(chosen.dialogs->rememberedDatabase, 5);
    EXPECT_EQ(chosen.main().databaseFile(), folder.databaseFile());
    EXPECT_EQ(chosen.state().VeridanesDataSource().rowCount(), 3);
    EXPECT_EQ(chosen.settings->databaseChoice(), chosen.dialogs->chosenDatabase);
}

TEST_F(MainWindowTest, ZoomSliderSetsTheGridFont)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    // The font size is the slider value less 88: 100 gives 12 points, 95 gives 7 and 115 gives 27.
    // Each value is read from a different view, which shows that one slider serves the three of
    // them.
    desktop.main().zoomSlider().setValue(100);
    EXPECT_EQ(desktop.grid().tvVeridane()->font().pointSize(), 12);
    desktop.main().zoomSlider().setValue(95);
    EXPECT_EQ(desktop.grid().cvVeridane()->font().pointSize(), 7);
    desktop.main().zoomSlider().setValue(115);
    EXPECT_EQ(desktop.grid().cvOverview()->font().pointSize(), 27);
}

TEST_F(MainWindowTest, LayoutIsStoredAtTheEndAndRestoredAtTheNextStart)
{
    // One settings object serves both windows; it is set before start(), because the layout is
    // read during start-up.
    auto settings =
        std::make_shared<desktop::TDesktopSettings>(folder.filePath(QStringLiteral("user.conf")));
    {
        // The layout is stored when the window ends, so the closing brace of this block is the
        // step that saves the zoom and the card width.
        DesktopWindow first(folder.path());
        first.settings = settings;
        ASSERT_TRUE(first.start());
        first.main().zoomSlider().setValue(103);
        first.grid().setCardWidth(420);
    }
    DesktopWindow second(folder.path());
    second.settings = settings;
    ASSERT_TRUE(second.start());
    EXPECT_EQ(second.main().zoomSlider().value(), 103);
    EXPECT_EQ(second.grid().cardWidth(), 420);
}

TEST_F(MainWindowTest, WhatsNewOpensOnlyAfterAVersionChange)
{
    DesktopWindow first(folder.path());
    first.settings->language();
    // The temporary QSettings writes its value to the file when it is destroyed at the end of this
    // statement. A new settings object is then made from that file, so that it reads the address.
    QSettings(first.userConfig.filePath(QStringLiteral("veridane.conf")), QSettings::IniFormat)
        .setValue("property/WhatsNewAddress", "https://example.org/veridane/");
    first.settings = std::make_shared<desktop::TDesktopSettings>(
        first.userConfig.filePath(QStringLiteral("veridane.conf")));
    ASSERT_TRUE(first.start());
    // Fresh settings hold no earlier version, which counts as a change, so the page opens at the
    // first start. The address is recorded in openedUrls.
    ASSERT_EQ(first.openedUrls.size(), 1);
    EXPECT_EQ(first.openedUrls[0].toString(),
              QStringLiteral("https://example.org/veridane/Was-ist-neu.html"));
    first.window.reset();
    // Starts again with the same settings, which now know the version, so the count of opened
    // pages stays at one.
    ASSERT_TRUE(first.start());
    EXPECT_EQ(first.openedUrls.size(), 1);
}

TEST_F(MainWindowTest, DebugMessagesMenuOnlyWithTheTestSwitch)
{
    {
        DesktopWindow plain(folder.path());
        ASSERT_TRUE(plain.start());
        // The menu object exists in both cases; only its entry in the menu bar is hidden, so code
        // that uses debugMenu() needs no null check for it.
        EXPECT_FALSE(plain.main().debugMenu()->menuAction()->isVisible());
    }
    DesktopWindow test(folder.path(), {QStringLiteral("/test")});
    ASSERT_TRUE(test.start());
    EXPECT_TRUE(test.main().debugMenu()->menuAction()->isVisible());
}

// Compares the whole caption as it stands in the current language and looks only at direct
// entries, not into submenus. Returns null if nothing matches, so the caller has to check.
QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(MainWindowTest, AFailedSaveOfTheDebugRecordingKeepsItAndSaysSo)
{
    DesktopWindow desktop(folder.path(), {QStringLiteral("/test")});
    ASSERT_TRUE(desktop.start());
    QAction *save = menuEntry(desktop.main().debugMenu(), QStringLiteral("Speichere Aufzeichnung"));
    ASSERT_NE(save, nullptr);
    // This copy is what the recording is compared with after the failed save.
    const QStringList recorded = desktop.trace();
    ASSERT_FALSE(recorded.isEmpty());

    // A file stands where the folder should be: nothing can be written there, not even by root.
    QTemporaryDir target;
    QFile blocker(target.filePath(QStringLiteral("Temp")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    desktop.dialogs->fileToSave = target.filePath(QStringLiteral("Temp/log.txt"));
    save->trigger();
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    // The name written is not quite the one chosen: "Veridane_" is put before it, so log.txt
    // becomes Veridane_log.txt in the same folder.
    EXPECT_TRUE(desktop.dialogs->errors.first().contains(QStringLiteral("Veridane_log.txt")));
    // Only the beginning is compared, because the failed attempt itself may have added lines to
    // the trace.
    EXPECT_TRUE(desktop.trace().mid(0, recorded.size()) == recorded);

    desktop.dialogs->fileToSave = target.filePath(QStringLiteral("log.txt"));
    save->trigger();
    EXPECT_EQ(desktop.dialogs->errors.size(), 1);
    QFile saved(target.filePath(QStringLiteral("Veridane_log.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains(recorded.first()));
    // The recording is emptied only after it was written; the failed attempt above had to keep it,
    // or its lines would have been lost.
    EXPECT_TRUE(desktop.trace().isEmpty());
}

TEST_F(MainWindowTest, OverviewDoubleClickOpensTheCardOfTheSameDevice)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    QListView *overview = desktop.grid().cvOverview();
    const QModelIndex second = overview->model()->index(1, item::ID);
    // Emits the view's signal directly, so the test needs neither a visible item nor a mouse
    // position. Row 1 has to be the focused card afterwards, whatever column the index names.
    emit overview->doubleClicked(second);
    EXPECT_EQ(desktop.grid().activeView(), GridView::Cards);
    EXPECT_EQ(desktop.grid().focusedCardDevice(), 1);
}

TEST_F(MainWindowTest, CellsShowTheColoursOfTheirRules)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    auto &list = desktop.state().VeridaneList();
    // This is a copy of the entry: the changes below count only once SetVeridane has put it back.
    // Inputs[0] is the input that the columns call number 1.
    desktop::RVeridane riff = list.GetVeridane(0);
    riff.State = QStringLiteral("Online");
    riff.TimeStamp = QDateTime::currentDateTime();
    riff.Inputs[0].Value = 30.5;
    riff.Inputs[0].Alarm = 1;
    riff.Inputs[0].Warnung = 0;
    riff.Inputs[0].Status = QStringLiteral("+");
    list.SetVeridane(0, riff);
    desktop::RVeridane teich = list.GetVeridane(1);
    teich.State = QStringLiteral("Fehler");
    list.SetVeridane(1, teich);
    // The views read from the data sources, so without this refresh they would go on drawing the
    // old values.
    desktop.state().RefreshDataSourcesIfModified();

    desktop.grid().setActiveView(GridView::Cards);
    QListView *cards = desktop.grid().cvVeridane();
    // Lets the event loop lay out and paint the view just switched to; before that visualRect
    // could give no usable rectangle.
    QTest::qWait(50);
    const QModelIndex card = cards->model()->index(0, item::ID);
    // The delegate works out its cell rectangles from the item's rectangle and font, so the option
    // has to carry the same ones the view uses for painting.
    QStyleOptionViewItem option;
    option.initFrom(cards);
    option.rect = cards->visualRect(card);
    option.font = cards->font();
    option.fontMetrics = QFontMetrics(cards->font());
    const auto *delegate = desktop.grid().cardDelegate();
    const QImage image = cards->viewport()->grab().toImage();
    // Two pixels in from the corner is past the edge of the cell but still left of its text, so
    // the pixel shows the background colour.
    EXPECT_EQ(
        image.pixelColor(delegate->itemRect(option, card, item::State).topLeft() + QPoint(2, 2)),
        lime);
    EXPECT_EQ(image.pixelColor(delegate->itemRect(option, card, item::inputValue(1)).topLeft() +
                               QPoint(2, 2)),
              red);
    EXPECT_EQ(image.pixelColor(delegate->itemRect(option, card, item::inputStatus(1)).topLeft() +
                               QPoint(2, 2)),
              QColor(255, 128, 0));

    desktop.grid().setActiveView(GridView::Table);
    QTableView *table = desktop.grid().tvVeridane();
    QTest::qWait(50);
    const QRect state = table->visualRect(table->model()->index(1, item::State));
    EXPECT_EQ(pixelAt(table->viewport(), state.center()), yellow);
    // The column may lie outside the visible part of the table, so the table scrolls first and
    // only then is the rectangle taken, as scrolling moves it.
    table->scrollTo(table->model()->index(0, item::inputValue(1)));
    const QRect value = table->visualRect(table->model()->index(0, item::inputValue(1)));
    EXPECT_EQ(pixelAt(table->viewport(), value.topLeft() + QPoint(2, 2)), red);
}

TEST_F(MainWindowTest, TheTableHidesWhatTheViewsDoNotShowAndBandsTheRest)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    QTableView *table = desktop.grid().tvVeridane();
    EXPECT_TRUE(table->isColumnHidden(item::ID));
    EXPECT_TRUE(table->isColumnHidden(item::VeridaneBild));
    EXPECT_TRUE(table->isColumnHidden(item::Memory));
    EXPECT_TRUE(table->isColumnHidden(item::inputAlarm(3)));
    EXPECT_FALSE(table->isColumnHidden(item::VeridaneName));
    // Columns are shown or hidden by their kind and not by use: input 8 stays visible although the
    // fixture sets up only input 1.
    EXPECT_FALSE(table->isColumnHidden(item::inputUnits(8)));
}

TEST_F(MainWindowTest, ServiceTextsAreShownOneOfEachKindPerTick)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    // The dispatcher takes messages that are already split, so they come without the closing
    // semicolon used on the link.
    desktop.state().dispatcher().ProcessServiceMessages(
        {QStringLiteral("-1,ShowMessage,Erste"), QStringLiteral("-1,ShowMessage,Zweite"),
         QStringLiteral("-1,ShowMessageError,Kaputt")});
    EXPECT_EQ(desktop.main().MessageList1().size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.dialogs->errors.isEmpty(); }, 3000));
    // Texts and errors wait in separate queues and a tick takes one from each. When the error
    // appears, "Erste" is therefore shown too and "Zweite" has to wait for the next tick.
    EXPECT_EQ(desktop.dialogs->informations, QStringList{QStringLiteral("Erste")});
    EXPECT_EQ(desktop.dialogs->errors, QStringList{QStringLiteral("Kaputt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.dialogs->informations.size() == 2; }, 3000));
    EXPECT_EQ(desktop.dialogs->informations[1], QStringLiteral("Zweite"));
}

TEST_F(MainWindowTest, FinishedDownloadsEnableTheMenusAgain)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop::TDeviceCommandMenus &menus = desktop.main().deviceMenus();
    // Puts the menus in the state of a running download, so that the message below has something
    // to undo.
    menus.setDownloadMenusEnabled(false);
    desktop.state().dispatcher().ProcessServiceMessages(
        {QStringLiteral("0,Update,DownloadFinished")});
    EXPECT_TRUE(menus.downloadMenusEnabled());
}

TEST_F(MainWindowTest, AServiceSpreadsheetIsOpenedOnlyWhenItIsOne)
{
    const QString sheet = folder.filePath(QStringLiteral("Riff.xlsx"));
    // The file is empty and is still opened: what is asked of it is the name and that it exists,
    // not valid contents.
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    // A spreadsheet to open also ends a download, so the menus disabled here have to be enabled
    // again by the OpenFile message.
    desktop.main().deviceMenus().setDownloadMenusEnabled(false);
    desktop.state().dispatcher().ProcessServiceMessages({QStringLiteral("-1,OpenFile,") + sheet});
    ASSERT_EQ(desktop.openedUrls.size(), 1);
    EXPECT_EQ(desktop.openedUrls[0], QUrl::fromLocalFile(sheet));
    EXPECT_TRUE(desktop.main().deviceMenus().downloadMenusEnabled());
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty());

    // A path that is no spreadsheet never reaches the opener: the count of opened addresses stays
    // at one, and the user sees the refused path in an error.
    desktop.state().dispatcher().ProcessServiceMessages(
        {QStringLiteral("-1,OpenFile,/usr/bin/xterm")});
    EXPECT_EQ(desktop.openedUrls.size(), 1);
    ASSERT_EQ(desktop.dialogs->errors.size(), 1);
    EXPECT_TRUE(desktop.dialogs->errors[0].contains(QStringLiteral("/usr/bin/xterm")));

    // Now the file is fine but the opener reports failure, which gives a second error.
    desktop.openUrlResult = false;
    desktop.state().dispatcher().ProcessServiceMessages({QStringLiteral("-1,OpenFile,") + sheet});
    EXPECT_EQ(desktop.dialogs->errors.size(), 2);
}

// The service writes the spreadsheet into its own export folder: the user is told where it is.
// An opener that starts but fails (no program for the file) is an error the user sees.
TEST_F(MainWindowTest, ASpreadsheetDownloadSaysWhereTheFileIsAndWhenItCouldNotBeOpened)
{
    const QString sheet = folder.filePath(QStringLiteral("Riff.xlsx"));
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QTemporaryDir tools;
    const QString opener = tools.filePath(QStringLiteral("xdg-open"));
    int exitCode = 0;
    // Writes a small script that stands in for xdg-open: it appends the file name it was given to
    // the file "opened" and ends with exitCode. The variable is captured by reference, so calling
    // this again after changing it gives a script with the new code.
    const auto writeOpener = [&] {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> %1/opened\nexit %2\n")
                         .arg(tools.path())
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    writeOpener();
    DesktopWindow desktop(folder.path());
    // Passes the path of the script explicitly, so the desktop's real opener is not used. The
    // verdict arrives later through done, which is why the checks below wait for a dialog.
    desktop.openFile = [&](const QString &name, std::function<void(bool)> done) {
        desktop::openWithDesktop(name, qApp, std::move(done), opener);
    };
    ASSERT_TRUE(desktop.start());
    desktop.state().dispatcher().ProcessServiceMessages({QStringLiteral("-1,OpenFile,") + sheet});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.dialogs->informations.isEmpty(); }, 10000));
    EXPECT_EQ(desktop.dialogs->informations[0],
              QStringLiteral("Die Messdaten wurden in der Datei %1 gespeichert.").arg(sheet));
    EXPECT_TRUE(desktop.dialogs->errors.isEmpty());

    exitCode = 4; // xdg-open's "the action failed"
    writeOpener();
    desktop.state().dispatcher().ProcessServiceMessages({QStringLiteral("-1,OpenFile,") + sheet});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.dialogs->errors.isEmpty(); }, 10000));
    EXPECT_EQ(desktop.dialogs->errors[0],
              QStringLiteral("Die Datei %1 konnte nicht mit Excelt geöffnet werden!").arg(sheet));
    QFile opened(tools.filePath(QStringLiteral("opened")));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // Both calls have to have reached the script: one line from the run that ended with 0 and one
    // from the run that ended with 4.
    EXPECT_EQ(opened.readAll(), (sheet + "\n" + sheet + "\n").toUtf8());

    // An opener that does not exist at all is the same error.
    QFile::remove(opener);
    desktop.state().dispatcher().ProcessServiceMessages({QStringLiteral("-1,OpenFile,") + sheet});
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.dialogs->errors.size() == 2; }, 10000));
}

// xdg-open runs the viewer in the foreground. The user learns where the file is while it is
// on screen; a viewer ended by a signal (a crash, a logout), or the opener ended by one, is no
// failure to open.
TEST_F(MainWindowTest, ASpreadsheetShownAndThenEndedByASignalWasOpened)
{
    const QString sheet = folder.filePath(QStringLiteral("Riff.xlsx"));
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QTemporaryDir tools;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.path().toUtf8() + ":" + path);
    // A failed ASSERT leaves the test at once; the guard restores PATH in that case too, so later
    // tests do not look into a deleted folder.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    const struct
    {
        const char *name;
        const char *ending; // how the shown file's program ends
    } cases[] = {
        {"viewer", "sh -c 'kill -TERM $$'"},
        {"opener", "kill -KILL $$"},
    };
    DesktopWindow desktop(folder.path());
    QList<bool> verdicts;
    // Notes the verdict before passing it on, so the test can tell that the file was announced
    // while the opener was still running.
    desktop.openFile = [&](const QString &name, std::function<void(bool)> done) {
        desktop::openWithDesktop(name, qApp, [&verdicts, done](bool opened) {
            verdicts << opened;
            done(opened);
        });
    };
    ASSERT_TRUE(desktop.start());
    // A case that stops early still ends its stand-in before the verdicts go.
    const auto endOpener = qScopeGuard([&] {
        QFile marker(tools.filePath(QStringLiteral("end")));
        if (marker.open(QIODevice::WriteOnly))
            marker.close();
        QTest::qWaitFor([&] { return !verdicts.isEmpty(); }, 10000);
    });
    const QString location =
        QStringLiteral("Die Messdaten wurden in der Datei %1 gespeichert.").arg(sheet);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = tools.filePath(QStringLiteral("shown"));
        const QString end = tools.filePath(QStringLiteral("end"));
        // The marker files of the case before have to go: a leftover "end" would let the next
        // script finish at once, and a leftover "shown" would pass for a viewer that is already
        // up.
        QFile::remove(shown);
        QFile::remove(end);
        QFile script(tools.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script reports that the file is on screen by writing "shown", then waits until the
        // test creates "end", and only then ends in the way of the case.
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > %1\n"
                                    "while [ ! -e %2 ]; do sleep 0.05; done\n%3\n")
                         .arg(shown, end, QString::fromUtf8(c.ending))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        desktop.dialogs->informations.clear();
        verdicts.clear();

        desktop.state().dispatcher().ProcessServiceMessages(
            {QStringLiteral("-1,OpenFile,") + sheet});
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(shown); }, 10000));
        // On screen: the user is told where the file is, before the viewer ends.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !desktop.dialogs->informations.isEmpty(); }, 10000));
        EXPECT_EQ(desktop.dialogs->informations, QStringList{location});
        // No verdict yet: the location was told while the opener was still running, not because it
        // had ended well.
        EXPECT_TRUE(verdicts.isEmpty());

        QFile marker(end);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !verdicts.isEmpty(); }, 10000));
        EXPECT_EQ(verdicts, QList<bool>{true});
        // Boxes come once a second, so 1.5 seconds is long enough for a wrongly queued error or a
        // second location text to show up.
        QTest::qWait(1500); // a tick of the boxes
        EXPECT_TRUE(desktop.dialogs->errors.isEmpty())
            << desktop.dialogs->errors.join(u'|').toStdString();
        EXPECT_EQ(desktop.dialogs->informations, QStringList{location});
    }
}

TEST_F(MainWindowTest, AnOpenFileErrorBoxDoesNotHoldBackTheMessagesBehindIt)
{
    FramedPeer peer;
    // The window reads the port from the saved settings, so it has to be stored before start().
    folder.settings().messageLinkPort = peer.port();
    folder.saveSettings();
    DesktopWindow desktop(folder.path());
    desktop.shownDialogs = std::make_shared<desktop::TScreenDialogs>();
    ASSERT_TRUE(desktop.start());
    // The peer is asked without waiting and the pauses are left to qWaitFor: window and test share
    // one thread, so a blocking accept would keep the window from connecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.accept(std::chrono::milliseconds(0)); }, 10000));

    // A box that held back the live view would hold this test as well: after a generous wait
    // the test closes it itself, and notes that it had to.
    bool closedByTheTest = false;
    QTimer safetyNet;
    safetyNet.setInterval(15000);
    // Timers also fire in the event loop of an open modal box, so this can close a box even while
    // the test is held up behind it.
    QObject::connect(&safetyNet, &QTimer::timeout, [&] {
        for (QMessageBox *box : visibleBoxes()) {
            closedByTheTest = true;
            box->done(0);
        }
    });
    safetyNet.start();
    // The two files that cannot be opened come first and the updates last, all in one frame. Once
    // device 1 shows its alarm, the messages before it have been handled as well.
    peer.sendFrame(
        QStringLiteral("-1,OpenFile,/nirgends/Riff.xlsx;-1,OpenFile,/nirgends/Teich.xlsx;"
                       "0,Update,Memory,42;1,Update,AlarmWarnung,Alarm;"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return desktop.state().VeridaneList().GetVeridane(1).AlarmWarnung == Variant("Alarm");
        },
        20000));
    // Stopped before the checks on the boxes, or the timer could close one of them in place of the
    // test.
    safetyNet.stop();
    ASSERT_FALSE(closedByTheTest) << "the messages waited until the box was closed";
    EXPECT_EQ(desktop.state().VeridaneList().GetVeridane(0).Memory, Variant(42));

    // One box, not one per message, also after a tick of the service's boxes has passed while
    // it is open; the second text follows once the user closed the first.
    QTest::qWait(1500);
    QList<QMessageBox *> boxes = visibleBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->text().contains(QStringLiteral("/nirgends/Riff.xlsx")));
    QTest::mouseClick(boxes[0]->buttons().first(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            boxes = visibleBoxes();
            // Both conditions are needed: the first box may still be visible right after the
            // click, and its text names the other file.
            return boxes.size() == 1 && boxes[0]->text().contains(QStringLiteral("Teich.xlsx"));
        },
        10000));
    QTest::mouseClick(boxes[0]->buttons().first(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleBoxes().isEmpty(); }, 10000));
}

// The service reports the same failure again while nothing else changes: after its box was
// closed the text is shown again; a repeat while the box is open follows as the next box.
TEST_F(MainWindowTest, AServiceErrorThatComesAgainIsShownAgain)
{
    FramedPeer peer;
    folder.settings().messageLinkPort = peer.port();
    folder.saveSettings();
    DesktopWindow desktop(folder.path());
    desktop.shownDialogs = std::make_shared<desktop::TScreenDialogs>();
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.accept(std::chrono::milliseconds(0)); }, 10000));
    const QString text = QStringLiteral("Fehler beim Download!");
    const QString message = QStringLiteral("-1,ShowMessageError,%1;").arg(text);
    QMessageBox *previous = nullptr;
    // Waits for the one box on the screen, a new one, and closes it as the user does.
    const auto closeNextBox = [&]() -> QString {
        QMessageBox *box = nullptr;
        QTest::qWaitFor(
            [&] {
                const QList<QMessageBox *> boxes = visibleBoxes();
                // A box just clicked may still be visible for a moment, so the previous one does
                // not count as new.
                if (boxes.size() == 1 && boxes[0] != previous)
                    box = boxes[0];
                return box != nullptr;
            },
            10000);
        if (!box)
            return QStringLiteral("no box");
        // Kept only for comparison; the box may be deleted after the click, so the pointer must
        // not be used to reach it.
        previous = box;
        const QString shown = box->text();
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        return shown;
    };

    peer.sendFrame(message);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleBoxes().size() == 1; }, 10000));
    peer.sendFrame(message); // while its box is open
    QTest::qWait(1500);      // a tick of the boxes passes: no second box beside the first
    EXPECT_EQ(visibleBoxes().size(), 1);
    // The message was sent twice, so two boxes with the same text have to come one after the
    // other.
    EXPECT_EQ(closeNextBox(), text);
    EXPECT_EQ(closeNextBox(), text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleBoxes().isEmpty(); }, 10000));

    QTest::qWait(1500); // closed a while ago
    peer.sendFrame(message);
    EXPECT_EQ(closeNextBox(), text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleBoxes().isEmpty(); }, 10000));
}

// A flood of error texts from the service: the waiting texts stay bounded, repeats are merged,
// and the user learns how many were left out instead of clicking through thousands of boxes.
TEST_F(MainWindowTest, AFloodOfServiceErrorsIsBoundedAndSaysHowManyWereLeftOut)
{
    FramedPeer peer;
    folder.settings().messageLinkPort = peer.port();
    folder.saveSettings();
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.accept(std::chrono::milliseconds(0)); }, 10000));
    // Frames as the service sends them, each below the link's limit of 1000 bytes.
    peer.sendFrame(QStringLiteral("-1,ShowMessageError,Immer;"));
    // Sends 300 frames with ten pairs each. The longest pair is 58 characters, 32 for "Fehler
    // 2999" with its header and 26 for "Immer", so a frame stays near 580 bytes.
    for (int i = 0; i < 3000; i += 10) {
        QString frame;
        for (int k = i; k < i + 10; ++k)
            frame +=
                QStringLiteral("-1,ShowMessageError,Fehler %1;-1,ShowMessageError,Immer;").arg(k);
        peer.sendFrame(frame);
    }
    // Sent last, so once the value 42 is there the whole flood has been through the dispatcher.
    peer.sendFrame(QStringLiteral("0,Update,Memory,42;"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return desktop.state().VeridaneList().GetVeridane(0).Memory == Variant(42); },
        30000));
    // The 3000 different error texts must not all be waiting here; the queue keeps at most
    // MaxWaiting of them.
    EXPECT_LE(desktop.main().MessageList2().size(), desktop::TServiceTextQueue::MaxWaiting);
    // One box a second; the one after the flood says how many texts were left out.
    const QString note = QStringLiteral("weitere Meldungen des Dienstes wurden ausgelassen");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return desktop.dialogs->errors.join(u'|').contains(note); }, 10000))
        << desktop.dialogs->errors.join(u'|').toStdString();
    const QStringList shown = desktop.dialogs->errors;
    EXPECT_LE(shown.size(), 4);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Immer"))) << shown[0].toStdString();
    // "Immer" was sent 3001 times, once alone and once in each pair.
    EXPECT_EQ(shown.filter(QStringLiteral("Immer")).size(), 1); // merged, shown once
}

// The service without a database says why after every connect; the user reads it once, and
// again only after the service worked in between.
TEST_F(MainWindowTest, TheServicesReasonIsNotShownAgainAtEveryReconnect)
{
    FramedPeer peer;
    folder.settings().messageLinkPort = peer.port();
    folder.saveSettings();
    DesktopWindow desktop(folder.path());
    // Shortens both intervals to 100 ms before start-up, so that three reconnects and a grid
    // refresh fit into a short test.
    desktop.beforeStartup = [](desktop::TfrmMain &window) {
        window.state().linkStatus().SetReconnectInterval(100);
        window.state().dispatcher().SetRefreshDataGridInterval(100);
    };
    ASSERT_TRUE(desktop.start());
    const QString why = QStringLiteral("Mehrere Datenbankdateien und keine heißt Veridane.FDB");
    const auto accepted = [&] {
        return QTest::qWaitFor([&] { return peer.accept(std::chrono::milliseconds(0)); }, 10000);
    };
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(accepted()) << round;
        peer.sendFrame(QStringLiteral("-1,ShowMessageError,%1;").arg(why));
        QTest::qWait(1500); // at least one tick of the boxes
        // Closing the connection makes the window connect again, which the next round waits for in
        // accepted().
        peer.closeConnection();
    }
    // Three connections gave the same reason three times, and it was shown once; the 1.5 seconds
    // in each round left time for a box every time.
    EXPECT_EQ(desktop.dialogs->errors, QStringList{why});

    // The service worked in between: the reason is news again.
    ASSERT_TRUE(accepted());
    peer.sendFrame(QStringLiteral("0,Update,Memory,7;"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return desktop.state().VeridaneList().GetVeridane(0).Memory == Variant(7); }, 10000));
    // Three refresh intervals of 100 ms. The reason counts as new only after such a refresh, so
    // sending it right after the update could be too early.
    QTest::qWait(300); // the grid refresh that says the service works
    peer.sendFrame(QStringLiteral("-1,ShowMessageError,%1;").arg(why));
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.dialogs->errors.size() == 2; }, 5000));
}

TEST_F(MainWindowTest, TheCardWidthFollowsTheZoomSoThatNoValueIsCut)
{
    DesktopWindow desktop(folder.path());
    ASSERT_TRUE(desktop.start());
    desktop.main().resize(1400, 900);
    desktop.grid().setActiveView(GridView::Cards);
    desktop.state().dispatcher().ProcessServiceMessages(
        {QStringLiteral("0,Update,State,Online"), QStringLiteral("0,Update,Value,1,-2350.25"),
         QStringLiteral("0,Update,Memory,42")});
    desktop.state().VeridanesDataSource2().DataChanged();
    QListView *cards = desktop.grid().cvVeridane();
    auto *delegate = qobject_cast<desktop::TDeviceCardDelegate *>(cards->itemDelegate());
    ASSERT_TRUE(delegate);
    // The pictures of each zoom go beside the other screenshots of the build.
    const QString pictures =
        QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(pictures);

    int previousWidth = 0;
    // Goes through the whole range of the slider, since font and card width grow together and
    // rounding could cut a text at one step only.
    for (int zoom = desktop::zoomSliderMinimum; zoom <= desktop::zoomSliderMaximum; zoom += 5) {
        desktop.main().zoomSlider().setValue(zoom);
        // Lets the view lay out its cards in the new size before their rectangles are read.
        QApplication::processEvents();
        const QModelIndex card = cards->model()->index(0, 0);
        QStyleOptionViewItem option;
        option.font = cards->font();
        option.rect = cards->visualRect(card);
        const QFontMetrics metrics(option.font);
        const QRect value = delegate->itemRect(option, card, item::inputValue(1));
        const QString shown = card.sibling(0, item::inputValue(1)).data().toString();
        // The value -2350.25 is rounded to one decimal; the sign and the four digits make it a
        // wide text for the cell.
        EXPECT_EQ(shown, QStringLiteral("-2350.3")); // one decimal
        // The text of a cell is drawn 3 pixels in from either side.
        EXPECT_GE(value.width() - 6, metrics.horizontalAdvance(shown)) << "zoom " << zoom;
        const QRect units = delegate->itemRect(option, card, item::inputUnits(1));
        EXPECT_GE(units.width() - 6, metrics.horizontalAdvance(QStringLiteral("°C")))
            << "zoom " << zoom;
        // The device has no particular time here, so a text made of eights stands for a full date
        // and time of the usual length.
        const QRect time = delegate->itemRect(option, card, item::TimeStamp);
        EXPECT_GE(time.width() - 6,
                  metrics.horizontalAdvance(QStringLiteral("88.88.8888 88:88:88")))
            << "zoom " << zoom;
        // The card has to become wider at every step and not just stay wide enough; the start
        // value 0 lets the first step pass.
        EXPECT_GT(option.rect.width(), previousWidth) << "zoom " << zoom;
        previousWidth = option.rect.width();
        cards->grab().save(QStringLiteral("%1/cards-zoom-%2.png").arg(pictures).arg(zoom));
    }
    // The zoom scales only the card that is drawn. If it changed cardWidth() too, the width saved
    // at the end would grow or shrink from one start to the next.
    EXPECT_EQ(delegate->cardWidth(), desktop::cardViewCardWidth); // the stored width stays
}

} // namespace
