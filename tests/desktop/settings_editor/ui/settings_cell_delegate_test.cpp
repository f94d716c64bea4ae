/*
 * Opens, fills and leaves cell editors in a real table view to check which actions change a stored
 * value. One fixture shows a single row of values that mostly break their own column's range,
 * format or choice list; leaving an editor untouched has to keep them exactly, while typed text is
 * checked and marked as an edit. Input runs from the editor through the delegate into the model
 * and on to the table, where the tests read the result. A separate test adds the shared socket
 * percentages and a socket list.
 */
#include "desktop/cells/cell_editor_driver.h"
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/socket_percents.h"
#include "desktop/settings_editor/ui/settings_cell_delegate.h"
#include "shared/settings_layout.h"

#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace settings_editor;
using cell_driver::Leave;

// The format sets the decimals shown and accepted while typing; minimum and maximum bind typed
// values, not stored ones.
ColumnSpec floatColumn(const char *name, const char *format, double min, double max)
{
    ColumnSpec column{QString::fromLatin1(name), QString::fromLatin1(name), CellKind::Float};
    column.format = QString::fromLatin1(format);
    column.min = min;
    column.max = max;
    return column;
}

// One row holding the values that the editors used to change when only opened and left.
SettingsTable storedValues()
{
    ColumnSpec percent{QStringLiteral("Ein_Proz"), QStringLiteral("Ein [%]"), CellKind::Percent};
    percent.min = 0;
    percent.max = 100;
    ColumnSpec delay{QStringLiteral("Alarm_nach"), QStringLiteral("Alarm nach"), CellKind::Time};
    ColumnSpec mode{QStringLiteral("Regelart"), QStringLiteral("Regelart"), CellKind::Byte};
    mode.items = {QStringLiteral("Aus"), QStringLiteral("pH senken"), QStringLiteral("pH erhöhen")};
    ColumnSpec label{QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung"), CellKind::Text};
    SettingsTable table({floatColumn("Sommer_Tag", "0.00", 3, 13),
                         floatColumn("Sommer_Nacht", "0.00", 3, 13),
                         floatColumn("Hysterese", "0.00", 0.01, 2), percent, delay,
                         floatColumn("Fahrenheit", "0.00", 0, 50), mode, label,
                         floatColumn("Erased", "0.00", -50, 50)});
    // In column order: 14 is above 13, 7.256 has a third decimal, 0.005 is below 0.01, 150 is
    // above 100, 25/24 of a day is 25 hours, 77 is above 50, 5 is past the three list items, the
    // label is missing, and the last value is not a number.
    table.appendRow({14.0, double(7.256f), double(0.005f), 150, 25.0 / 24, 77.0, 5, QVariant(),
                     std::numeric_limits<double>::quiet_NaN()});
    return table;
}

class SettingsCells : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setTable(&table);
        model.setEditable(true);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&view);
        // A second widget that can take the focus, which is needed to leave an editor by a change
        // of focus.
        layout->addWidget(&elsewhere);
        view.setModel(&model);
        // A view does not own its delegate; the view is passed as parent so that it deletes it.
        view.setItemDelegate(new SettingsCellDelegate(&view));
        window.resize(1400, 300);
        window.show();
        window.activateWindow();
        // Keyboard focus, and with it the leaving of an editor, needs an active window, so the
        // setup waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Covers the two editor kinds in use, a line edit and a choice list; another widget gives an
    // empty text.
    QString editorText(QWidget *editor)
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text();
        if (auto *list = qobject_cast<QComboBox *>(editor))
            return list->currentText();
        return {};
    }

    SettingsTable table = storedValues();
    SettingsTableModel model;
    // The view and the line edit are declared after the window that becomes their parent, so they
    // are destroyed first and detach themselves; a window destroyed before them would delete
    // members it does not own.
    QWidget window;
    QTableView view;
    QLineEdit elsewhere;
};

TEST_F(SettingsCells, OpenedAndLeftWithoutTypingKeepsTheStoredValue)
{
    const SettingsTable before = storedValues();
    // One text per column: values with more decimals than the format show them, as in 7.256 for
    // "0.00", and the value that is not a number shows as 0.00.
    const char *shown[] = {"14.00", "7.256", "0.005", "150", "25:00:00", "77.00", "", "", "0.00"};
    for (const Leave how : {Leave::Return, Leave::Tab, Leave::FocusChange}) {
        for (int column = 0; column < table.columnCount(); ++column) {
            QWidget *editor = cell_driver::openEditor(view, model.index(0, column));
            ASSERT_NE(editor, nullptr) << column;
            // Column 6 stores 5 while its list ends at index 2, so the text of its editor is not
            // compared; that the value survives still is.
            if (column != 6)
                EXPECT_EQ(editorText(editor), QString::fromLatin1(shown[column])) << column;
            // The same row passes through all three ways of leaving, so a change made by one of
            // them would also show in the next round.
            cell_driver::leave(view, editor, how, elsewhere);
            EXPECT_FALSE(cell_driver::editorOpen(view)) << column;
            const Cell &cell = table.cell(0, column);
            EXPECT_FALSE(cell.edited) << column << " left by " << int(how);
            EXPECT_EQ(cell.value, before.cell(0, column).value) << column;
        }
    }
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), QStringLiteral("25:00:00"));
    EXPECT_FALSE(table.hasEdits());
}

TEST_F(SettingsCells, OnlyATypedValueIsCheckedAgainstTheRange)
{
    QWidget *editor = cell_driver::openEditor(view, model.index(0, 0));
    cell_driver::typeInto(editor, QStringLiteral("14"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(cell_driver::editorOpen(view));              // 14 is above 13: not taken
    // The refused 14 left the editor open, so the same widget takes the next text; of "12.555" the
    // last 5 does not get in.
    cell_driver::typeInto(editor, QStringLiteral("12.555")); // the third decimal is refused
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), QStringLiteral("12.55"));
    cell_driver::leave(view, editor, Leave::Return, elsewhere);
    EXPECT_FALSE(cell_driver::editorOpen(view));
    EXPECT_DOUBLE_EQ(table.value(0, QStringLiteral("Sommer_Tag")).toDouble(), 12.55);
    EXPECT_TRUE(table.isEdited(0, QStringLiteral("Sommer_Tag")));

    // Seconds and durations of a day or more are typed as "HH:mm:ss".
    editor = cell_driver::openEditor(view, model.index(0, 4));
    cell_driver::typeInto(editor, QStringLiteral("00:00:30"));
    cell_driver::leave(view, editor, Leave::Tab, elsewhere);
    // Times are stored as fractions of a day: 30 seconds are 30 / 86400.
    EXPECT_DOUBLE_EQ(table.value(0, QStringLiteral("Alarm_nach")).toDouble(), 30.0 / 86400);
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), QStringLiteral("00:00:30"));
    editor = cell_driver::openEditor(view, model.index(0, 4));
    cell_driver::typeInto(editor, QStringLiteral("30:15:00"));
    cell_driver::leave(view, editor, Leave::FocusChange, elsewhere);
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), QStringLiteral("30:15:00"));
}

// The erased Single shows 0; a 0 the user types is an edit that the save writes.
TEST_F(SettingsCells, ZeroTypedOverAnErasedValueIsAnEdit)
{
    QWidget *editor = cell_driver::openEditor(view, model.index(0, 8));
    // The shown text and the typed number are both zero, so the edit has to be recognised by the
    // typing and not by comparing values.
    cell_driver::typeInto(editor, QStringLiteral("0"));
    cell_driver::leave(view, editor, Leave::Return, elsewhere);
    EXPECT_TRUE(table.isEdited(0, QStringLiteral("Erased")));
    EXPECT_EQ(table.value(0, QStringLiteral("Erased")).toDouble(), 0.0);
}

// Choosing another socket shows that socket's entry, which is what the save keeps.
TEST(SettingsSocketCells, AnotherSocketShowsItsOwnPercentages)
{
    using namespace SettingsVeridaneV26_V27I;
    // Seventeen names, 0 to 16, so that an index in the list equals the socket number.
    QStringList names;
    for (int i = 0; i <= 16; ++i)
        names << QStringLiteral("Dose %1").arg(i);
    ColumnSpec dose{QStringLiteral("Dose"), QStringLiteral("Dose"), CellKind::Socket};
    dose.items = names;
    std::vector<ColumnSpec> columns{dose};
    for (const auto &[name, field] :
         {std::pair{"Ein_Proz", rDosen::ValueOn}, std::pair{"Aus_Proz", rDosen::ValueOff}}) {
        ColumnSpec percent{QString::fromLatin1(name), QString::fromLatin1(name), CellKind::Percent};
        percent.socketOf = QStringLiteral("Dose");
        percent.socketField = field;
        columns.push_back(percent);
    }
    SettingsTable table(columns);
    table.appendRow({3, 80, 20});
    tDosen sockets;
    sockets.setByte(*tDosen::EntryOffset(3) + rDosen::ValueOn, 80);
    sockets.setByte(*tDosen::EntryOffset(3) + rDosen::ValueOff, 20);
    sockets.setByte(*tDosen::EntryOffset(5) + rDosen::ValueOn, 11);
    sockets.setByte(*tDosen::EntryOffset(5) + rDosen::ValueOff, 22);

    SettingsTableModel model;
    model.setTable(&table);
    model.setEditable(true);
    SocketPercents shared;
    shared.reset(sockets, {&table});
    model.setSockets(&shared);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new SettingsCellDelegate(&view));
    QLineEdit elsewhere;
    view.show();

    QWidget *editor = cell_driver::openEditor(view, model.index(0, 0));
    ASSERT_NE(qobject_cast<QComboBox *>(editor), nullptr);
    // The list opens at socket 3; two steps down reach 5.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    cell_driver::leave(view, editor, Leave::Return, elsewhere);
    EXPECT_EQ(table.value(0, QStringLiteral("Dose")).toInt(), 5);
    // 11 and 22 come from entry 5 of the socket table; the row itself was filled with 80 and 20.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("11"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("22"));

    // Back to socket 3: its own values again, and nothing left to save.
    model.setData(model.index(0, 0), 3);
    // With the loaded socket chosen again the row equals its loaded state, so the earlier change
    // no longer counts as an edit.
    EXPECT_EQ(table.value(0, QStringLiteral("Ein_Proz")).toInt(), 80);
    EXPECT_FALSE(table.hasEdits());
}

} // namespace
