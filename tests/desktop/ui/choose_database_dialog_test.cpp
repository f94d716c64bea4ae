/*
 * Exercises the database selection dialog on a fixed list of two paths, with a recorder taking the
 * place of the message boxes. The remembered index goes in through the constructor and decides
 * what is selected at the start; the buttons are then pressed by their visible text, and the
 * dialog's result, selected index and recorded warnings are compared.
 */
#include "desktop/ui/choose_database_dialog.h"
#include "recording_dialogs.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using desktop::TdlgChooseDatabase;
using desktop_testing::RecordingDialogs;

const QStringList files{QStringLiteral("/opt/veridane/Veridane.FDB"),
                        QStringLiteral("/opt/veridane/Archiv.fdb")};

// The text has to match exactly, the mnemonic ampersand included, so a relabelled button is
// reported as null.
QPushButton *button(TdlgChooseDatabase &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST(ChooseDatabaseDialog, ARememberedIndexOutsideTheListSelectsNothingAndOkWarns)
{
    RecordingDialogs dialogs;
    // The list has the indexes 0 and 1, so 5 points past its end and must be dropped, not clamped
    // to the last entry.
    TdlgChooseDatabase dialog(files, 5, dialogs);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Datenbank auswählen"));
    EXPECT_FALSE(dialog.selectedIndex().has_value());
    dialog.show();
    QPushButton *ok = button(dialog, QStringLiteral("&OK"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("Bitte wählen sie eine Datenbank aus!")});
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(ChooseDatabaseDialog, OkTakesTheRememberedEntry)
{
    RecordingDialogs dialogs;
    TdlgChooseDatabase dialog(files, 1, dialogs);
    dialog.show();
    button(dialog, QStringLiteral("&OK"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The comparison with the optional fails on an empty one too, so this also proves that
    // something is selected.
    EXPECT_EQ(dialog.selectedIndex(), 1);
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

TEST(ChooseDatabaseDialog, CancelAndEscapeChooseNothing)
{
    RecordingDialogs dialogs;
    TdlgChooseDatabase cancelled(files, std::nullopt, dialogs);
    EXPECT_EQ(cancelled.selectedIndex(), 0) << "without a remembered index the first entry";
    cancelled.show();
    button(cancelled, QStringLiteral("&Abbruch"))->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);

    TdlgChooseDatabase escaped(files, 0, dialogs);
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
}

} // namespace
