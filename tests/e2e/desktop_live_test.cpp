/*
 * Runs the desktop's main window inside the test against a running service and simulated
 * controllers, and checks what reaches the user: cell texts, background colours and painted
 * pixels. Each test sets up its controllers and input limits first, then starts the service, then
 * the desktop, and waits until the link or the devices are online before it checks further.
 * Changes go in through the simulator, the service or the desktop's menus, and come out in the
 * grid's models, the link panel or the service's output. The waits keep the event loop turning,
 * which the desktop needs to receive and show anything.
 */
#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/ui/device_card_delegate.h"
#include "desktop/ui/device_command_menus.h"
#include "desktop/ui/device_grid.h"
#include "desktop_e2e_fixture.h"

#include <QDir>
#include <QImage>
#include <QListView>
#include <QTableView>

namespace desktop_e2e {
namespace {

namespace item = desktop::item;
using desktop::GridView;
using desktop::LinkPanelState;

// Compared exactly, with cell backgrounds as well as with grabbed pixels, so a blended or slightly
// different shade fails.
const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);
const QColor lime(0, 255, 0);
// Taken from the dispatcher, so the time limits below follow a change of its period.
constexpr int refreshPeriodMs = desktop::TMessageDispatcher::RefreshDataGridMs;

// The colour painted at the top left of an item on a card of the card view.
QColor paintedOnCard(desktop::TDeviceGrid &grid, int row, int itemId)
{
    QListView *view = grid.cvVeridane();
    // A whole card is one item of the list view; the delegate divides it into the cells, so the ID
    // column stands for the card and itemId picks the cell within it.
    const QModelIndex card = view->model()->index(row, item::ID);
    QStyleOptionViewItem option;
    option.initFrom(view);
    // visualRect gives viewport coordinates, and the delegate lays the cells out inside this
    // rectangle. The viewport is therefore what gets grabbed below, not the view with its frame.
    option.rect = view->visualRect(card);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    const QRect rect = grid.cardDelegate()->itemRect(option, card, itemId);
    // Two pixels in from the corner: a cell that starts at (12, 40) is read at (14, 42), which
    // keeps clear of its outer edge. The point is in logical pixels and matches the image's pixels
    // at a device pixel ratio of 1.
    return view->viewport()->grab().toImage().pixelColor(rect.topLeft() + QPoint(2, 2));
}

TEST_F(DesktopWithService, AValueChangeReachesTheCardAndItsColourWithinTwoRefreshPeriods)
{
    testing_support::ControllerSim &sim =
        addController(1, QStringLiteral("Riff"), {"1:24.0:\u00b0C:Te"});
    // Alarm above 30.0, warning above 26.0: the starting 24.0 is within both, 27.3 passes only the
    // warning limit and 31.6 passes both.
    setInput(1, 1, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"), 30.0, 26.0);
    startService();
    startDesktop();
    desktop->grid().setActiveView(GridView::Cards);
    ASSERT_TRUE(waitForLink(LinkPanelState::Online)) << serviceTail();
    // The link to the service can be online before a controller's value has arrived, so the value
    // gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cellText(cards(), 0, item::inputValue(1)) == QLatin1String("24.0"); }, 30000))
        << cellText(cards(), 0, item::inputValue(1)).toStdString();
    EXPECT_EQ(cellText(cards(), 0, item::State), QStringLiteral("Online"));
    EXPECT_EQ(paintedOnCard(desktop->grid(), 0, item::State), lime);

    // Above the warning limit: the value and a yellow cell.
    QElapsedTimer clock;
    // Started before the simulator changes, so the measured time covers the whole way from the
    // controller through the service to the card.
    clock.start();
    ASSERT_TRUE(sim.set(QStringLiteral("INPUT 1 VALUE 27.3")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Text and colour are tested together, so the clock stops only when both belong to the
            // new value. The 30 s merely end a hopeless wait; the check on the clock sets the real
            // limit.
            return cellText(cards(), 0, item::inputValue(1)) == QLatin1String("27.3") &&
                   cellBackground(cards(), 0, item::inputValue(1)) == yellow;
        },
        30000));
    EXPECT_LE(clock.elapsed(), 2 * refreshPeriodMs);
    EXPECT_EQ(paintedOnCard(desktop->grid(), 0, item::inputValue(1)), yellow);

    // Above the alarm limit: red, and the summary says so.
    clock.restart();
    ASSERT_TRUE(sim.set(QStringLiteral("INPUT 1 VALUE 31.6")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return cellText(cards(), 0, item::inputValue(1)) == QLatin1String("31.6") &&
                   cellBackground(cards(), 0, item::inputValue(1)) == red;
        },
        30000));
    EXPECT_LE(clock.elapsed(), 2 * refreshPeriodMs);
    EXPECT_EQ(paintedOnCard(desktop->grid(), 0, item::inputValue(1)), red);
    // The summary is a word the list view shows at once.
    EXPECT_EQ(cellText(table(), 0, item::AlarmWarnung), QStringLiteral("Alarm"));
    EXPECT_EQ(cellBackground(table(), 0, item::AlarmWarnung), red);
}

TEST_F(DesktopWithService, TheDeviceClocksAgeAndAnOfflineDeviceAreColoured)
{
    testing_support::ControllerSim &sim =
        addController(1, QStringLiteral("Riff"), {"1:24.0:\u00b0C:Te"});
    setInput(1, 1, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"), 30.0, 26.0);
    startService();
    startDesktop();
    desktop->grid().setActiveView(GridView::Table);
    ASSERT_TRUE(waitForDevicesOnline(1)) << serviceTail();

    // The format sent has no seconds, so the clock seems up to a minute older still: at 12:00:40
    // this is 11:49:40, sent as 11:49, which is 11 min 40 s behind.
    const QDateTime late = QDateTime::currentDateTime().addSecs(-11 * 60);
    ASSERT_TRUE(
        sim.set(QStringLiteral("DATE %1").arg(late.toString(QStringLiteral("dd.MM.yyyy hh:mm")))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cellBackground(table(), 0, item::TimeStamp) == red; },
                                2 * refreshPeriodMs + 10000));

    // Seven minutes behind, or just under eight after the seconds are cut, is yellow instead of
    // red. Coming after the red case, it also shows that the colour steps back when the clock
    // improves.
    const QDateTime lagging = QDateTime::currentDateTime().addSecs(-7 * 60);
    ASSERT_TRUE(sim.set(
        QStringLiteral("DATE %1").arg(lagging.toString(QStringLiteral("dd.MM.yyyy hh:mm")))));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return cellBackground(table(), 0, item::TimeStamp) == yellow; },
                        2 * refreshPeriodMs + 10000));

    ASSERT_TRUE(sim.set(QStringLiteral("OFF")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cellText(table(), 0, item::State) == QLatin1String("Offline"); }, 60000));
    EXPECT_EQ(cellBackground(table(), 0, item::State), red);
    // The last value must not stay on display for a device that no longer answers.
    EXPECT_TRUE(cellText(table(), 0, item::inputValue(1)).isEmpty());
    QTableView *view = desktop->grid().tvVeridane();
    const QRect state = view->visualRect(table().index(0, item::State));
    // The model's colour alone does not prove that the table paints it, so the middle of the cell
    // is read from the viewport's image too.
    EXPECT_EQ(view->viewport()->grab().toImage().pixelColor(state.center()), red);
}

TEST_F(DesktopWithService, TheLinkPanelFollowsTheServiceAndReturnsWithin15sOfItsRestart)
{
    testing_support::ControllerSim &sim =
        addController(1, QStringLiteral("Riff"), {"1:24.0:\u00b0C:Te"});
    setInput(1, 1, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"), 30.0, 26.0);
    startService();
    startDesktop();
    ASSERT_TRUE(waitForLink(LinkPanelState::Online)) << serviceTail();
    ASSERT_TRUE(waitForDevicesOnline(1)) << serviceTail();
    EXPECT_EQ(desktop->main().paWinService().panelColour(), lime);
    // The firmware and memory queries answered: a stop between the two letters of a command
    // would leave the controller waiting for the second one, silent for the next service.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.command(QStringLiteral("COMMANDS")).mid(1).size() >= 2; }, 20000));

    ASSERT_TRUE(service->stop());
    ASSERT_TRUE(waitForLink(LinkPanelState::Offline, 10000)) << serviceTail();
    EXPECT_EQ(desktop->main().paWinService().panelColour(), red);
    // With the service gone nothing reports the device's state any more, so the desktop itself has
    // to mark it offline and empty its values.
    EXPECT_EQ(cellText(table(), 0, item::State), QStringLiteral("Offline"));
    EXPECT_TRUE(cellText(table(), 0, item::inputValue(1)).isEmpty());

    startService();
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    // The wait is longer than the 20 s allowed below, so a return after 22 s fails with its
    // measured time and not as a bare timeout.
    ASSERT_TRUE(waitForLink(LinkPanelState::Online, 30000)) << serviceTail();
    // The next attempt is due at most 15 s after the last failed one; the margin covers the
    // connect and the first snapshot on a loaded machine.
    EXPECT_LE(sinceRestart.elapsed(), 15000 + 5000);
    EXPECT_TRUE(waitForDevicesOnline(1)) << serviceTail();
}

TEST_F(DesktopWithService, DeviceCommandsAndTheLanguageSwitchReachTheService)
{
    addController(1, QStringLiteral("Riff"), {"1:24.0:\u00b0C:Te"});
    addController(2, QStringLiteral("Teich"), {"1:18.0:\u00b0C:Te"});
    setInput(1, 1, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"), 30.0, 26.0);
    setInput(2, 1, QStringLiteral("Wasser"), QStringLiteral("\u00b0C"), 30.0, 26.0);
    folder.linkLanguageFolder();
    startService();
    startDesktop();
    ASSERT_TRUE(waitForDevicesOnline(2)) << serviceTail();
    desktop::TDeviceCommandMenus &menus = desktop->main().deviceMenus();

    // The number at the end of the entry's name becomes the first field of the command: _1 sends
    // "1,ClearMemory", and _0 below sends "0,StartDownload,".
    menus.ClearMemoryItemClick(menus.entry(QStringLiteral("smiClearMemory_1")));
    EXPECT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: 1,ClearMemory")))
        << service->output().right(3000).toStdString();

    // The menus stay disabled until the service reports the end of the download.
    menus.DownloadDataItemClick(menus.entry(QStringLiteral("smiDownloadData_0")));
    // Checked straight after the click with no wait between, so the click itself has to disable
    // the menus.
    EXPECT_FALSE(menus.downloadMenusEnabled());
    EXPECT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: 0,StartDownload,")));

    // The language concerns no single device, so the command carries -1 where the others carry the
    // entry's number.
    desktop->main().aclChangeLanguage(QStringLiteral("EN"));
    EXPECT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: -1,SwitchLanguage,EN")));
    EXPECT_EQ(desktop->grid().tabText(0), QStringLiteral("Overview"));
    // The service's state words in English still read as online.
    EXPECT_TRUE(waitForDevicesOnline(2)) << serviceTail();
    EXPECT_TRUE(desktop->dialogs->warnings.isEmpty());
    desktop->main().aclChangeLanguage(QStringLiteral("DE"));
    EXPECT_TRUE(service->waitForLine(QStringLiteral("Receive WinSocket: -1,SwitchLanguage,DE")));
}

TEST_F(DesktopWithService, MainWindowScreenshotWithLiveDevices)
{
    addController(1, QStringLiteral("Demo Riff"),
                  {"1:25.3:\u00b0C:Te", "2:7.10:pH:pH", "3:350:mV:Rx"});
    testing_support::ControllerSim &pond =
        addController(2, QStringLiteral("Demo Teich"), {"1:24.1:\u00b0C:Te", "2:560:\u00b5S:Lf"});
    setInput(1, 1, QStringLiteral("Temperatur"), QStringLiteral("\u00b0C"), 30.0, 27.0);
    setInput(1, 2, QStringLiteral("pH-Wert"), QStringLiteral("pH"), 8.5, 8.2, 2);
    setInput(1, 3, QStringLiteral("Redox"), QStringLiteral("mV"), 450, 400, 0);
    // The pond's 24.1 lies between its warning limit of 24.0 and its alarm limit of 26.0, so the
    // pictures include a warning. The other values stay below their limits, such as 350 against
    // 400.
    setInput(2, 1, QStringLiteral("Wasser"), QStringLiteral("\u00b0C"), 26.0, 24.0);
    setInput(2, 2, QStringLiteral("Leitwert"), QStringLiteral("\u00b5S"), 900, 800, 0);
    startService();
    startDesktop();
    ASSERT_TRUE(waitForDevicesOnline(2)) << serviceTail();
    // Online does not mean that the values are there, so the pictures wait for input 2 of the
    // second device, which is row 1.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !cellText(table(), 1, item::inputValue(2)).isEmpty(); }, 20000));
    pond.set(QStringLiteral("INPUT 1 STATUS +"));
    desktop->grid().setActiveView(GridView::Cards);
    // One refresh period: the warning of the pond's water shows.
    QTest::qWait(refreshPeriodMs + 1000);

    // A sibling of the program's folder: /build/bin gives /build/screenshots.
    const QString folderPath =
        QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("../screenshots"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    for (const auto &[view, name] : {std::pair{GridView::Overview, "VeriDane_overview.png"},
                                     std::pair{GridView::Table, "VeriDane_list_view.png"},
                                     std::pair{GridView::Cards, "VeriDane_main_window.png"}}) {
        desktop->grid().setActiveView(view);
        // Lets the event loop lay out and paint the newly chosen view before it is grabbed.
        QTest::qWait(300);
        const QImage image = desktop->main().grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString file = QDir(folderPath).filePath(QString::fromLatin1(name));
        // A failed save is reported but does not end the loop, so the remaining views still get
        // their pictures.
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}

} // namespace
} // namespace desktop_e2e
