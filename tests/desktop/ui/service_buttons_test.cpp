// The hidden "Start" and "Stop" buttons of the main window and the routine that brings a window
// to the front, on the offscreen platform.
#include "desktop/ui/force_foreground.h"
#include "desktop/ui/main_window.h"
#include "desktop/ui/service_buttons.h"
#include "platform/elevation/elevation.h"
#include "platform/elevation/elevation_texts.h"
#include "recording_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using desktop::TServiceButtons;

// What the window looked like while the elevated task ran.
struct DuringTask
{
    QString task;
    // These defaults are the opposite of what the tests expect, so a task that never ran cannot
    // pass the checks.
    bool buttonsEnabled = true;
    bool overrideWaitCursor = false;
    bool windowWaitCursor = false;
};

class ServiceButtonsTest : public ::testing::Test
{
protected:
    ServiceButtonsTest()
    {
        window.addToolBar(&panel);
        // The task reads the buttons member only when it runs, and by then this assignment is
        // done.
        buttons = new TServiceButtons(
            window, dialogs,
            [this](const QString &task) {
                during.task = task;
                // One button left enabled is enough to make this true, so the expected false
                // covers both.
                during.buttonsEnabled =
                    buttons->Button1()->isEnabled() || buttons->Button2()->isEnabled();
                // Null when no override cursor is set, hence the test before its shape is read.
                const QCursor *cursor = QApplication::overrideCursor();
                during.overrideWaitCursor = cursor && cursor->shape() == Qt::WaitCursor;
                during.windowWaitCursor = window.cursor().shape() == Qt::WaitCursor;
                // Thrown after the snapshot, so what the window looked like is known for a failing
                // task as well.
                if (throws)
                    throw std::runtime_error("elevation failed");
                return code;
            },
            panel);
    }

    // The state to be reached after every task, whatever its outcome: both buttons usable, and the
    // wait cursor gone from the application and from the window, since the two are set separately.
    void expectIdle()
    {
        EXPECT_TRUE(buttons->Button1()->isEnabled());
        EXPECT_TRUE(buttons->Button2()->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_NE(window.cursor().shape(), Qt::WaitCursor);
    }

    QMainWindow window;
    // Declared after the window, which becomes its parent in addToolBar. It is thus destroyed
    // first and takes itself out of the window, which would otherwise delete a member.
    QToolBar panel;
    desktop_testing::RecordingDialogs dialogs;
    TServiceButtons *buttons = nullptr;
    DuringTask during;
    quint32 code = elevation::ok;
    bool throws = false;
};

TEST_F(ServiceButtonsTest, BothButtonsSitHiddenInTheToolPanel)
{
    window.show();
    // Nothing inside a window that was never shown is visible, so without this the checks for
    // hidden buttons would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QToolButton *button : {buttons->Button1(), buttons->Button2()}) {
        EXPECT_EQ(button->parentWidget(), &panel);
        EXPECT_FALSE(button->isVisible());
        EXPECT_FALSE(button->toolTip().isEmpty()) << "marked as needing root";
    }
    EXPECT_EQ(buttons->Button1()->text(), QStringLiteral("Start"));
    EXPECT_EQ(buttons->Button2()->text(), QStringLiteral("Stop"));
}

TEST_F(ServiceButtonsTest, EachButtonRunsItsTaskElevatedAndShowsAFailure)
{
    struct Case
    {
        bool start;
        quint32 code;
        QString task;
    };
    // Success for both buttons, then three different failures; a prompt cancelled by the user
    // counts as a failure that is shown.
    const Case cases[] = {
        {true, elevation::ok, QStringLiteral("/start_service")},
        {false, elevation::ok, QStringLiteral("/stop_service")},
        {true, elevation::cancelled, QStringLiteral("/start_service")},
        {false, elevation::accessDenied, QStringLiteral("/stop_service")},
        {true, elevation::generalFailure, QStringLiteral("/start_service")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.task.toStdString() + " code " + std::to_string(c.code));
        dialogs.errors.clear();
        // Back to the defaults, so that the checks below see this case and not the one before.
        during = {};
        code = c.code;
        (c.start ? buttons->Button1() : buttons->Button2())->click();
        EXPECT_EQ(during.task, c.task);
        EXPECT_FALSE(during.buttonsEnabled);
        EXPECT_TRUE(during.overrideWaitCursor);
        EXPECT_TRUE(during.windowWaitCursor);
        // Success stays silent; any other code gives exactly one box with the text for that code.
        if (c.code == elevation::ok)
            EXPECT_TRUE(dialogs.errors.isEmpty());
        else
            EXPECT_EQ(dialogs.errors, QStringList{elevation::errorText(c.code)});
        // The next case depends on this too, since click() does nothing on a disabled button.
        expectIdle();
    }
}

TEST_F(ServiceButtonsTest, AThrowingTaskIsShownAndTheButtonsComeBack)
{
    // The exception must not leave the click. Its own text is not shown; the user gets the one for
    // a general failure.
    throws = true;
    buttons->Button2Click();
    EXPECT_EQ(during.task, QStringLiteral("/stop_service"));
    EXPECT_EQ(dialogs.errors, QStringList{elevation::errorText(elevation::generalFailure)});
    expectIdle();
}

TEST(ServiceButtonsWithoutTask, NoElevatedTaskIsRefusedAccess)
{
    QMainWindow window;
    QToolBar panel;
    desktop_testing::RecordingDialogs dialogs;
    // An empty function as the task: calling it would throw, so the buttons must answer by
    // themselves, with the text for denied access.
    TServiceButtons buttons(window, dialogs, {}, panel);
    buttons.Button1Click();
    EXPECT_EQ(dialogs.errors, QStringList{elevation::errorText(elevation::accessDenied)});
    EXPECT_TRUE(buttons.Button1()->isEnabled());
}

TEST(ServiceButtonsInTheMainWindow, StartAndStopSitHiddenInItsToolBar)
{
    QTemporaryDir folder;
    desktop::TStartupContext context;
    context.programFolder = folder.path();
    QStringList tasks;
    context.runElevated = [&](const QString &task) {
        tasks << task;
        return elevation::ok;
    };
    // The context is moved into the window. The list of tasks is captured by reference and
    // declared earlier, so it outlives the window.
    desktop::TfrmMain window(std::move(context));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Searched by object name through the whole window; two hits in total are expected.
    const QList<QToolButton *> found =
        window.findChildren<QToolButton *>(QStringLiteral("Button1")) +
        window.findChildren<QToolButton *>(QStringLiteral("Button2"));
    ASSERT_EQ(found.size(), 2);
    for (QToolButton *button : found)
        EXPECT_FALSE(button->isVisible());
    // Called directly, since a user cannot click a hidden button. The list then shows that each
    // call reached the task given in the context.
    window.serviceButtons().Button1Click();
    window.serviceButtons().Button2Click();
    EXPECT_EQ(tasks,
              (QStringList{QStringLiteral("/start_service"), QStringLiteral("/stop_service")}));
}

TEST(ForceForegroundWindow, RestoresAMinimisedWindowAndActivatesIt)
{
    QWidget first;
    QWidget other;
    first.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Another window must be in front first, or the later check for the active window could pass
    // without any work done.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    first.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isMinimized(); }));

    // Asked repeatedly, because restoring and activating take effect only as events are processed;
    // the result turns true once the window is in front.
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop::ForceForegroundWindow(&first); }));
    EXPECT_FALSE(first.isMinimized());
    EXPECT_TRUE(first.isActiveWindow());
    // Already in front: nothing more to do.
    EXPECT_TRUE(desktop::ForceForegroundWindow(&first));
}

TEST(ForceForegroundWindow, LeavesAHiddenWindowHiddenAndIgnoresNoWindow)
{
    QWidget hidden;
    // A window hidden by the program is not shown by force: the call returns false and changes
    // nothing.
    EXPECT_FALSE(desktop::ForceForegroundWindow(&hidden));
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_FALSE(desktop::ForceForegroundWindow(nullptr));
}

} // namespace
