// The desktop's last guard: a handler's exception that reaches the event loop is shown, and the
// program runs on.
#include "desktop/ui/desktop_application.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Creates the one application object before the first test and destroys it after the last, since
// Qt widgets need it to exist.
class DesktopApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Qt picks its platform while the application is constructed, so the variable has to be
        // set before the next line.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<desktop::TDesktopApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    // Qt's application classes keep referring to argc and argv for as long as they live. These
    // members are therefore declared above application_, which is destroyed before them.
    int argc_ = 1;
    char name_[16] = "VeriDane";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<desktop::TDesktopApplication> application_;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so nothing here deletes it.
[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new DesktopApplicationEnvironment);

// Searches anew on each call and ignores hidden boxes, so null means that no exception box is on
// the screen; the waits below rely on this.
QMessageBox *shownBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget);
            box && box->objectName() == QLatin1String("exceptionBox") && box->isVisible())
            return box;
    return nullptr;
}

TEST(DesktopApplication, FailingHandlersAreShownAndTheWindowStaysUsable)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        ++clicks;
        if (clicks == 1)
            throw std::runtime_error("Verbindung zur Datenbank verloren");
        if (clicks == 2)
            throw 42; // not a std::exception
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Pairs the number of the click with the text expected for it: the message of a std::exception
    // is shown as it is, while the thrown int carries none and gets the general text.
    const std::pair<int, QString> cases[] = {{1, QStringLiteral("Verbindung zur Datenbank "
                                                                "verloren")},
                                             {2, QStringLiteral("Unbekannter Fehler")}};
    for (const auto &[click, text] : cases) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return shownBox() != nullptr; }, 5000)) << click;
        EXPECT_EQ(shownBox()->text(), text);
        EXPECT_EQ(shownBox()->icon(), QMessageBox::Critical);
        EXPECT_EQ(clicks, click);
        shownBox()->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(QTest::qWaitFor([] { return shownBox() == nullptr; }, 5000));
    }

    // The program runs on: the handler is reached again and timers still fire.
    QTest::mouseClick(button, Qt::LeftButton);
    // The third click throws nothing, so the counter moves on to 3 and no box may appear.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(shownBox(), nullptr);
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
    EXPECT_TRUE(window.isVisible());
}

} // namespace
