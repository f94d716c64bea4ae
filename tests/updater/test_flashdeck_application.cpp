// An exception that reaches the updater's event loop: an error box, and the program runs on.
#include "updater/flashdeck_application.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Googletest calls SetUp before the first test and TearDown after the last, so the application
// exists for all tests and is gone before static objects are destroyed.
class FlashdeckApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_application = std::make_unique<FlashdeckApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    // Qt keeps referring to argc and argv, so they are members declared before the application and
    // outlive it.
    int m_argc = 1;
    char m_name[16] = "Flashdeck";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<FlashdeckApplication> m_application;
};

// Registered during static initialisation, before the tests run; googletest takes ownership and
// deletes the environment.
[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new FlashdeckApplicationEnvironment);

// Throws on the first events it gets, then takes them.
class Thrower : public QObject
{
public:
    // Empty means that the next user event is handled normally. The tests also read it as the sign
    // that the throw has happened.
    std::function<void()> toThrow;
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (toThrow) {
            // Emptied before the call, because nothing after a throwing call runs; otherwise each
            // later event would throw again.
            auto thrower = std::exchange(toThrow, {});
            thrower();
        }
        ++handled;
        return true;
    }
};

QList<QMessageBox *> exceptionBoxes()
{
    QList<QMessageBox *> boxes;
    // The application creates the box, so the tests have no pointer to it and search by object
    // name. The visibility check leaves out a box that is closed but not yet deleted.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget);
            box && box->objectName() == QLatin1String("exceptionBox") && box->isVisible())
            boxes << box;
    return boxes;
}

// Closes the box as a user would and waits until it is gone.
void closeBoxes()
{
    for (QMessageBox *box : exceptionBoxes())
        box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return exceptionBoxes().isEmpty(); }, 5000));
}

class ExceptionInTheEventLoop : public testing::Test
{
protected:
    // Also runs after a failed ASSERT, so a box left open does not reach the next test. With no
    // box open it returns at once.
    void TearDown() override { closeBoxes(); }
};

TEST_F(ExceptionInTheEventLoop, ShowsItsBoxAndTheLoopRunsOn)
{
    Thrower receiver;
    receiver.toThrow = [] {
        throw std::runtime_error("Datei gesperrt");
    };
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // The posted event is delivered only once qWaitFor runs the event loop.
    ASSERT_TRUE(QTest::qWaitFor([] { return !exceptionBoxes().isEmpty(); }, 5000));
    const QMessageBox *box = exceptionBoxes().constFirst();
    EXPECT_EQ(box->text(), QStringLiteral("Datei gesperrt"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);

    // Events and timers still run while the box is open and after it was closed.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // The count is 1, not 2, since the first event threw before it was counted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.handled == 1; }, 5000));
    closeBoxes();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
}

// The way it happens in the window: a button's handler fails.
TEST_F(ExceptionInTheEventLoop, FailingButtonHandlerLeavesTheWindowUsable)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("SendFile"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            throw std::runtime_error("Port belegt");
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !exceptionBoxes().isEmpty(); }, 5000));
    EXPECT_EQ(exceptionBoxes().constFirst()->text(), QStringLiteral("Port belegt"));
    closeBoxes();
    // The click is delivered synchronously, so the count can be checked right after it.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ExceptionInTheEventLoop, OneBoxAtATimeAndUnknownExceptionsToo)
{
    Thrower first;
    Thrower second;
    first.toThrow = [] {
        // An int carries no message, so the box has to show the general text checked below.
        throw 42;
    };
    second.toThrow = [] {
        throw std::logic_error("zweiter Fehler");
    };
    QCoreApplication::postEvent(&first, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&second, new QEvent(QEvent::User));
    // Both must have thrown before the boxes are counted, or a single box would prove nothing.
    // Posted events of equal priority arrive in posting order, so the box belongs to the first
    // exception.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.toThrow && !second.toThrow; }, 5000));
    ASSERT_EQ(exceptionBoxes().size(), 1);
    EXPECT_EQ(exceptionBoxes().constFirst()->text(), QStringLiteral("Unbekannter Fehler"));
}

} // namespace
