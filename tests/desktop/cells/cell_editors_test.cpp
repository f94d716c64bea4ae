/*
 * Checks how the cell editors tell a user's change from a value the program has shown. ShowStored
 * puts the stored value into an editor and starts afresh; UserChanged then says whether the user
 * has changed it since. Text and choice editors go by the user's action, the date editor by
 * whether the date differs. Real key events stand in for the user.
 */
#include "desktop/cells/cell_editors.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop::cells;

namespace {

// Invalid makes the line edit drop the key; the empty text is Intermediate so that a field can be
// cleared on the way to a new number.
QValidator::State digitsOnly(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit())
            return QValidator::Invalid;
    }
    return text.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
}

TEST(CellEditorsTest, StoredTextStaysUntilTheUserTypes)
{
    QLineEdit editor;
    editor.show();
    // The comma fails digitsOnly, so this text could not have been typed.
    ShowStored(&editor, QStringLiteral("12,345"), digitsOnly);
    EXPECT_EQ(editor.text(), QStringLiteral("12,345"));
    EXPECT_TRUE(editor.hasAcceptableInput()); // the stored text, though the check refuses it
    EXPECT_FALSE(UserChanged(&editor));

    editor.selectAll();
    QTest::keyClicks(&editor, QStringLiteral("7x"));
    EXPECT_EQ(editor.text(), QStringLiteral("7")); // the letter never reaches the cell
    EXPECT_TRUE(UserChanged(&editor));
}

TEST(CellEditorsTest, RetypingTheShownTextCountsAsAChange)
{
    QLineEdit editor;
    editor.show();
    ShowStored(&editor, QStringLiteral("5"), digitsOnly);
    editor.selectAll();
    // The selected "5" is replaced by another "5": the typing counts, although the text is the
    // same.
    QTest::keyClicks(&editor, QStringLiteral("5"));
    EXPECT_EQ(editor.text(), QStringLiteral("5"));
    EXPECT_TRUE(UserChanged(&editor));
}

TEST(CellEditorsTest, ChoiceCountsOnlyWhenTheUserMakesOne)
{
    QWidget parent;
    QComboBox *list = NewChoiceEditor(&parent, {QStringLiteral("a"), QStringLiteral("b")});
    parent.show();
    ShowStored(list, 7); // a stored index outside the list shows nothing
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_FALSE(UserChanged(list));

    ShowStored(list, 0);
    list->setCurrentIndex(1); // the program, not the user
    EXPECT_FALSE(UserChanged(list));

    list->setFocus();
    // Up moves the choice from 1 to 0 by a key event, unlike setCurrentIndex above.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(UserChanged(list));

    ShowStored(list, 1); // shown again: the earlier choice no longer counts
    EXPECT_FALSE(UserChanged(list));
}

TEST(CellEditorsTest, DateCountsWhenTheUserSetsAnother)
{
    QDateTimeEdit editor;
    editor.setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    editor.show();
    const QDateTime stored(QDate(2024, 3, 5), QTime(10, 30));
    ShowStored(&editor, stored);
    EXPECT_FALSE(UserChanged(&editor));

    editor.setFocus();
    // With the day section current, Up adds one day: 5 March becomes 6 March.
    editor.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&editor, Qt::Key_Up);
    EXPECT_EQ(editor.dateTime(), stored.addDays(1));
    EXPECT_TRUE(UserChanged(&editor));
    // Down returns to 5 March. Unlike retyped text, a date equal to the stored one is no change.
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_FALSE(UserChanged(&editor)); // back on the stored date
}

TEST(CellEditorsTest, AnotherEditorAlwaysCountsAsChanged)
{
    // None of the editor kinds above, so there is no stored value to compare with and it is taken
    // as changed.
    QWidget other;
    EXPECT_TRUE(UserChanged(&other));
}

} // namespace
