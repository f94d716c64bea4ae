/*
 * Drives the report dialog with typed keys, clicks and direct calls of its send method, and checks
 * which input it accepts, what it says and where the focus ends up. Wherever a dialog is built it
 * gets a RecordingDialogs, except in the last test, which needs a real box on the screen to type
 * into while it is open. The focus checks first need an active window with the focus in the
 * address field, which ReportDialogOnScreen arranges for the tests that use it.
 */
#include "desktop/ui/report_dialog.h"
#include "recording_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
    // 0 is also QDialog::Rejected, so it is the visibility check that tells a dialog still open
    // from a rejected one.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.edEMailAddress().text(), "kunde@example.org");

    // Three blanks count as a description: the check for empty text does not trim.
    dialog.meDescription().setPlainText("   ");
    dialog.btnSendClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST(ReportDialog, AddressPattern)
{
    // The refused addresses each break one rule: no dot in the domain, nothing after the last dot,
    // nothing before the @, and a blank inside the domain.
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
    // At 857 x 639 from (100, 50) the dialog is too large both ways for 800 x 600, so its size is
    // cut to the screen and its corner moves to (0, 0).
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
        // A widget has the keyboard focus only in the active window; without this, hasFocus()
        // would stay false and the waits below would run out.
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.edEMailAddress().setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.edEMailAddress().hasFocus(); }));
    }
    // Looks the button up by its object name, so a new name there must be followed here.
    QPushButton &send() { return *dialog.findChild<QPushButton *>(QStringLiteral("btnSend")); }
    bool focusStaysInTheAddress()
    {
        QTest::qWait(50); // the field takes the focus back after Qt has moved it
        return dialog.edEMailAddress().hasFocus();
    }

    // Declared before the dialog, whose constructor takes it: members are built in this order and
    // destroyed in reverse.
    desktop_testing::RecordingDialogs dialogs;
    TdlgReport dialog;
};

} // namespace

TEST(ReportDialog, AnIncompleteAddressCannotLeaveItsFieldByTab)
{
    ReportDialogOnScreen on;
    QTest::keyClicks(&on.dialog.edEMailAddress(), "kunde@localhost");
    // Typing alone raises no mark, even though the text is not yet acceptable; the check comes
    // when the field is left.
    EXPECT_FALSE(on.dialog.addressError().isVisible());
    QTest::keyClick(&on.dialog.edEMailAddress(), Qt::Key_Tab);
    EXPECT_TRUE(on.focusStaysInTheAddress());
    EXPECT_TRUE(on.dialog.addressError().isVisible());
    EXPECT_FALSE(on.dialog.addressError().toolTip().isEmpty());
    // Said at the moment of the refusal, not only by an icon.
    EXPECT_EQ(on.dialogs.errors, QStringList{"Die E-Mail Adresse ist ungültig."});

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
    // Exactly one entry: the click on the button both tries to leave the field and asks to send,
    // yet the user is told once.
    EXPECT_EQ(on.dialogs.errors, QStringList{"Die E-Mail Adresse ist ungültig."});

    // An empty address is fine.
    on.dialog.edEMailAddress().clear();
    EXPECT_FALSE(on.dialog.addressError().isVisible());
    QTest::mouseClick(&on.send(), Qt::LeftButton);
    // The description set at the start is still there, so nothing else holds the dialog back.
    EXPECT_EQ(on.dialog.result(), int(QDialog::Accepted));
}

// "Senden" names what holds the dialog back: with no description and a bad address, the
// address, since fixing the description alone would not let the mail go.
TEST(ReportDialog, SendNamesTheRefusedAddressBeforeTheMissingText)
{
    ReportDialogOnScreen on;
    QTest::keyClicks(&on.dialog.edEMailAddress(), "foo@bar");
    QTest::mouseClick(&on.send(), Qt::LeftButton);
    // The missing description is not reported in the same click; the list would then have two
    // entries.
    EXPECT_EQ(on.dialogs.errors, QStringList{"Die E-Mail Adresse ist ungültig."});
    EXPECT_TRUE(on.dialog.isVisible());
}

// A click into the description with a bad address: a box says why at once, and what the user
// then types does not end up in the address.
TEST(ReportDialog, AClickIntoTheDescriptionWithABadAddressIsRefusedVisibly)
{
    desktop::TScreenDialogs screen;
    TdlgReport dialog(TdlgReport::Kind::Bug, screen);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edEMailAddress().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.edEMailAddress().hasFocus(); }));
    QTest::keyClicks(&dialog.edEMailAddress(), "foo@bar");

    QString boxText;
    bool typed = false;
    // Started before the click, because a modal box runs its own event loop and the click may not
    // return until the box is closed. The timer goes on firing inside that loop.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || typed)
                continue;
            // Set before any key or click is sent, as these can run events and let the timer fire
            // again. With it set, a second tick leaves the box alone.
            typed = true;
            boxText = box->text();
            // The user goes on typing what was meant for the description.
            if (QWidget *focus = QApplication::focusWidget())
                QTest::keyClicks(focus, "Beschreibung");
            box->buttons().first()->click();
        }
    });
    poll.start();
    // In a scroll area the viewport receives the mouse events, not the text edit around it.
    QTest::mouseClick(dialog.meDescription().viewport(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed; }, 5000))
        << "no box at the refusal; focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
    poll.stop();
    EXPECT_EQ(boxText, "Die E-Mail Adresse ist ungültig.");
    // The text typed while the box was open reached neither the address nor the description.
    EXPECT_EQ(dialog.edEMailAddress().text(), "foo@bar");
    EXPECT_TRUE(dialog.meDescription().toPlainText().isEmpty());
    // Back in the dialog, the address has the focus.
    EXPECT_EQ(dialog.focusWidget(), &dialog.edEMailAddress());
}
