/*
 * Drives the cell editors of the values dialog against a test database and checks what reaches
 * storage. SetUp commits a device and one row with awkward values, and open() shows a dialog on
 * the fixture's connection. The tests open cells through cell_driver, leave them by Return, Tab or
 * a focus change, click OK and then look at storedRows(). Since storedRows() reads over a second
 * connection, an edit counts only once OK has committed it.
 */
#include "desktop/cells/cell_editor_driver.h"
#include "desktop/core/options/log_rows.h"
#include "desktop/core/options/values_model.h"
#include "desktop/ui/values_dialog.h"
#include "recording_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace desktop;
using cell_driver::Leave;

namespace {

// Stored values that the cell editors used to change when only opened and left: a third
// decimal, NULL inputs and NULL comments, a time stamp with milliseconds.
class ValueCells : public ::testing::Test, protected testing_support::LogRows
{
protected:
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        fb::Transaction tr = fixture.database().begin();
        // At two decimals 7.256 would become 7.26 and -0.0001 would become zero, so an editor that
        // rounds on leaving shows up as a changed row. The inputs and comments not listed here
        // stay NULL.
        tr.execute("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, INPUT3, "
                   "INPUT4, TEXT2) VALUES (1, ?, 7.256, -0.0001, 123456.789, 'Notiz')",
                   {QDateTime(QDate::currentDate(), QTime(6, 0, 0, 123))});
        tr.commit();
    }

    fb::Rows storedRows()
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.query("SELECT * FROM KURVENAUFZEICHNUNG ORDER BY DATUM_ZEIT");
    }

    std::unique_ptr<TdlgEditValues> open()
    {
        auto dialog = std::make_unique<TdlgEditValues>(
            fixture.database(), dialogs, [](const QUrl &) { return true; }, nullptr);
        // Key and focus events reach a cell editor as they do for a user only while its window is
        // active, so the dialog is activated and waited for.
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    desktop_testing::RecordingDialogs dialogs;
};

} // namespace

// Every column opened and left (by Return, Tab and a click elsewhere), then OK: the row is
// the same, byte for byte, NULLs included.
TEST_F(ValueCells, WalkThroughEveryCellThenOkChangesNothing)
{
    const fb::Rows before = storedRows();
    ASSERT_EQ(before.size(), 1u);
    for (const Leave how : {Leave::Return, Leave::Tab, Leave::FocusChange}) {
        auto dialog = open();
        QTableView &grid = *dialog->grid();
        for (int column = 0; column < dialog->model().columnCount(); ++column) {
            QWidget *editor = cell_driver::openEditor(grid, grid.model()->index(0, column));
            ASSERT_NE(editor, nullptr) << column;
            cell_driver::leave(grid, editor, how, *dialog->edSearch());
            EXPECT_FALSE(cell_driver::editorOpen(grid)) << column;
        }
        // Checked before OK, so that a row wrongly marked as changed is noticed even if storing it
        // would give the same values.
        EXPECT_FALSE(dialog->model().hasPending()) << int(how);
        dialog->btnOK()->click();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
        EXPECT_EQ(storedRows(), before) << int(how);
    }
}

TEST_F(ValueCells, AnEmptiedInputIsStoredAsNull)
{
    auto dialog = open();
    QTableView &grid = *dialog->grid();
    const int input1 = TValuesModel::FirstInputColumn;
    QWidget *editor = cell_driver::openEditor(grid, grid.model()->index(0, input1));
    // The editor shows the third decimal of the stored 7.256, although typing one is refused
    // further down.
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), QLocale().toString(7.256, 'f', 3));
    cell_driver::typeInto(editor, QString());
    cell_driver::leave(grid, editor, Leave::Return, *dialog->edSearch());
    // A typed value with more than two decimals is refused while typing.
    editor = cell_driver::openEditor(grid, grid.model()->index(0, input1 + 1));
    cell_driver::typeInto(editor, QStringLiteral("2.345"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), QStringLiteral("2.34"));
    cell_driver::leave(grid, editor, Leave::Tab, *dialog->edSearch());
    dialog->btnOK()->click();

    const fb::Rows after = storedRows();
    ASSERT_EQ(after.size(), 1u);
    // SELECT * gives the columns in table order: index 2 is INPUT1, index 3 the input after it,
    // edited above as input1 + 1.
    EXPECT_TRUE(fb::isNull(after[0][2])); // INPUT1
    EXPECT_DOUBLE_EQ(after[0][3].toDouble(), 2.34);
}

// A text that is no number the cell can store is refused as a whole: "1e308" is neither stored
// as 1308 nor at all, and the stored value stays.
TEST_F(ValueCells, ATextThatIsNoNumberIsRefusedAsAWhole)
{
    const fb::Rows before = storedRows();
    auto dialog = open();
    QTableView &grid = *dialog->grid();
    const int input1 = TValuesModel::FirstInputColumn;
    // 1e308 still fits a double, while 1 with 400 zeros exceeds its limit of about 1.8e308. The
    // other two are malformed by a second comma and a trailing minus.
    for (const QString typed : {QStringLiteral("1e308"), QStringLiteral("7,2,5"),
                                QStringLiteral("-1-"), QStringLiteral("1") + QString(400, u'0')}) {
        SCOPED_TRACE(typed.left(20).toStdString());
        for (const Leave how : {Leave::Return, Leave::Tab, Leave::FocusChange}) {
            QWidget *editor = cell_driver::openEditor(grid, grid.model()->index(0, input1));
            ASSERT_NE(editor, nullptr);
            cell_driver::typeInto(editor, typed);
            // Unlike a third decimal, these texts can be typed in full; the refusal comes only on
            // leaving the cell.
            EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), typed);
            // Return has to leave the editor open on the refused text, so the key is sent directly
            // and Escape then discards the text.
            if (how == Leave::Return) {
                QTest::keyClick(editor, Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_TRUE(cell_driver::editorOpen(grid)) << "Return took the text";
                QTest::keyClick(editor, Qt::Key_Escape);
            } else {
                cell_driver::leave(grid, editor, how, *dialog->edSearch());
                // Tab or a click elsewhere may close the editor or leave it open, so Escape goes
                // only to one that is still there.
                if (QWidget *open = cell_driver::openedEditor(grid))
                    QTest::keyClick(open, Qt::Key_Escape);
            }
            QApplication::processEvents();
            EXPECT_FALSE(dialog->model().hasPending()) << int(how);
        }
    }
    dialog->btnOK()->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(storedRows(), before);
}
