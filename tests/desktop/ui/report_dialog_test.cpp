#include "desktop/ui/report_dialog.h"
#include "recording_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using desktop::TdlgReport;

TEST(ReportDialog, EmptyDescriptionKeepsTheDialogOpen)
{
    desktop_testing::RecordingDialogs dialogs;
    TdlgReport dialog(TdlgReport::Kind::Bug, dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Einen Fehler melden...");
    dialog.show();
    QTest::keyClicks(&dialog.edEMailAddress(), "kunde@example.org");
    dialog.btnSendClick();
    EXPECT_EQ(dialogs.errors, QStringList{"Sie haben keinen Text eingegeben!"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.edEMailAddress().text(), "kunde@example.org");

    dialog.meDescription().setPlainText("   ");
    dialog.btnSendClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST(ReportDialog, AddressPattern)
{
    const struct
    {
        const char *address;
        bool accepted;
    } cases[] = {
        {"kunde@example.org", true}, {"a.b-c@mail.example.co.uk", true},
        {"kunde@localhost", false},  {"kunde@example.", false},
        {"@example.org", false},     {"kunde@exa mple.org", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TdlgReport::isAddressAccepted(c.address), c.accepted) << c.address;
}

TEST(ReportDialog, FitsASmallScreen)
{
    desktop_testing::RecordingDialogs dialogs;
    TdlgReport dialog(TdlgReport::Kind::NewFeature, dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Eine neue Idee melden...");
    dialog.setGeometry(100, 50, 857, 639);
    desktop::fitToScreen(dialog, QRect(0, 0, 800, 600));
    EXPECT_EQ(dialog.geometry(), QRect(0, 0, 800, 600));
}

namespace {

struct ReportDialogOnScreen
{
    ReportDialogOnScreen()
        : dialog(TdlgReport::Kind::NewFeature, dialogs)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.edEMailAddress().setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.edEMailAddress().hasFocus(); }));
    }
    QPushButton &send() { return *dialog.findChild<QPushButton *>(QStringLiteral("btnSend")); }
    bool focusStaysInTheAddress()
    {
        QTest::qWait(50); // the field takes the focus back after Qt has moved it
        return dialog.edEMailAddress().hasFocus();
    }

    desktop_testing::RecordingDialogs dialogs;
    TdlgReport dialog;
};

} // namespace

TEST(ReportDialog, AnIncompleteAddressCannotLeaveItsFieldByTab)
{
    ReportDialogOnScreen on;
    QTest::keyClicks(&on.dialog.edEMailAddress(), "kunde@localhost");
    EXPECT_FALSE(on.dialog.addressError().isVisible());
    QTest::keyClick(&on.dialog.edEMailAddress(), Qt::Key_Tab);
    EXPECT_TRUE(on.focusStaysInTheAddress());
    EXPECT_TRUE(on.dialog.addressError().isVisible());
    EXPECT_FALSE(on.dialog.addressError().toolTip().isEmpty());

    QTest::keyClicks(&on.dialog.edEMailAddress(), ".de");
    EXPECT_FALSE(on.dialog.addressError().isVisible());
    QTest::keyClick(&on.dialog.edEMailAddress(), Qt::Key_Tab);
    EXPECT_TRUE(on.dialog.meDescription().hasFocus());
}

TEST(ReportDialog, SendWithAnIncompleteAddressShowsTheErrorAndKeepsTheDialogOpen)
{
    ReportDialogOnScreen on;
    on.dialog.meDescription().setPlainText("Eine Idee");
    QTest::keyClicks(&on.dialog.edEMailAddress(), "kunde@example.");
    QTest::mouseClick(&on.send(), Qt::LeftButton);
    EXPECT_TRUE(on.dialog.isVisible());
    EXPECT_NE(on.dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(on.dialog.addressError().isVisible());
    EXPECT_TRUE(on.focusStaysInTheAddress());
    EXPECT_TRUE(on.dialogs.errors.isEmpty());

    // An empty address is fine.
    on.dialog.edEMailAddress().clear();
    EXPECT_FALSE(on.dialog.addressError().isVisible());
    QTest::mouseClick(&on.send(), Qt::LeftButton);
    EXPECT_EQ(on.dialog.result(), int(QDialog::Accepted));
}
