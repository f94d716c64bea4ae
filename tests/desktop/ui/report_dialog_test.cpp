#include "desktop/ui/report_dialog.h"
#include "recording_dialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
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
