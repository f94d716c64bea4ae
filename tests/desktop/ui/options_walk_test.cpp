#include "colour_picker_driver.h"
#include "desktop/cells/cell_editor_driver.h"
#include "desktop/core/options/log_rows.h"
#include "desktop/core/options/options_editor.h"
#include "desktop/ui/options_dialog.h"
#include "recording_dialogs.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using cell_driver::Leave;

namespace {

// Stored rows that the options dialog's cells could change when only opened and left: numbers
// finer than their "0.00" and "0.000" formats or outside their editors' ranges, an interval the
// dialog would not store, a device type beyond the list, colours outside the RGB range, option
// rows in forms the dialog does not write itself (a short time, protected rows).
class OptionsWalk : public ::testing::Test, protected testing_support::LogRows
{
protected:
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        run("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, IP_ADRESSE, PORT, "
            "UPDATE_INTERVAL, GERAETE_TYP) VALUES (2, TRUE, 'Teich', 0, '', 4001, 2, 7)");
        run("UPDATE VERIDANE SET COMPORT = 3, UPDATE_INTERVAL = 1, GERAETE_TYP = 2 "
            "WHERE VERIDANE_ID = 1");
        run("UPDATE VERIDANE_EINSTELLUNGEN SET ALARM_HL = 7.256, ALARM_LL = -0.0001, "
            "HYSTERESE = 0.005, WARNUNG_HL = 123456.789, WARNUNG_LL = 1e-9, WARNUNG_HYST = 0.125, "
            "FARBE = 536870911, NACHKOMMASTELLEN = 5, SKALA_MIN = 0.0005, SKALA_MAX = 77.7 "
            "WHERE VERIDANE_ID = 1 AND EINGANG_ID = 1");
        run("UPDATE VERIDANE_EINSTELLUNGEN SET FARBE = -16777208 WHERE EINGANG_ID = 2");
        fb::Transaction tr = fixture.database().begin();
        TOptionsForm form;
        form.smtpServer = "mail.example.org";
        form.password = "Pa55wort!";
        form.monitoringApiKey = "0123456789abcdef";
        const db::ProgramOptionsStore store(box);
        for (const auto &[id, value] : OptionsFormRows(form))
            store.write(tr, id, value);
        store.write(tr, db::OptionId::Email_Zeit1, "7:05");
        tr.commit();
    }

    void run(const char *sql)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(sql);
        tr.commit();
    }

    fb::Rows stored()
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        fb::Rows rows = tr.query("SELECT * FROM VERIDANE ORDER BY VERIDANE_ID");
        rows << tr.query("SELECT * FROM VERIDANE_EINSTELLUNGEN ORDER BY VERIDANE_ID, EINGANG_ID");
        rows << tr.query("SELECT * FROM PROGRAMM_PROPERTY ORDER BY ID");
        return rows;
    }

    SecretBox box{QByteArray(SecretBox::keySize, 'w')};
    QTemporaryDir folder;
    desktop_testing::RecordingDialogs dialogs;
};

} // namespace

// Every cell of both grids, then OK: the database is the same, byte for byte. Cells with an
// editor are opened and left by Return, Tab or a click elsewhere; colour cells open the picker by
// a double-click, which is closed by OK on the colour it shows; ticks and pictures are passed
// over by the keyboard.
TEST_F(OptionsWalk, OpeningAndLeavingEveryCellThenOkChangesNoByte)
{
    const fb::Rows before = stored();
    TdlgEinstellungen dialog(fixture.database(), box, dialogs,
                             TOptionsDialogContext{folder.path(), {}, {}});
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QWidget &elsewhere = *dialog.btnCancel();

    int opened = 0;
    int picked = 0;
    int passed = 0;
    const Leave ways[] = {Leave::Return, Leave::Tab, Leave::FocusChange};
    for (const int tab : {0, 1}) {
        QTabBar *bar = dialog.tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTableView &grid = tab == 0 ? *dialog.devicesGrid() : *dialog.inputsGrid();
        const auto &model = static_cast<const TRowEditModel &>(*grid.model());
        for (int column = 0; column < model.columnCount(); ++column) {
            if (grid.isColumnHidden(column))
                continue;
            const ColumnKind kind = model.columns().at(column).kind;
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex index = model.index(row, column);
                const Qt::ItemFlags flags = model.flags(index);
                if (!(flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
                    continue;
                const std::string where =
                    std::to_string(tab) + " " + std::to_string(row) + "/" + std::to_string(column);
                if (kind == ColumnKind::Colour) {
                    ASSERT_TRUE(colour_picker_driver::pickColour(grid, index)) << where;
                    ++picked;
                } else if (kind == ColumnKind::Check || kind == ColumnKind::Picture) {
                    ASSERT_TRUE(cell_driver::passOver(grid, index)) << where;
                    ++passed;
                } else {
                    QWidget *editor = cell_driver::openEditor(grid, index);
                    ASSERT_NE(editor, nullptr) << where;
                    cell_driver::leave(grid, editor, ways[opened++ % 3], elsewhere);
                }
                ASSERT_FALSE(cell_driver::editorOpen(grid)) << where;
            }
        }
    }
    EXPECT_EQ(opened, 2 * 6 + 16 * 11);
    EXPECT_EQ(picked, 16);
    EXPECT_EQ(passed, 2 * 2 + 16 * 3);
    EXPECT_FALSE(dialog.editor().devices().hasPending());
    EXPECT_FALSE(dialog.editor().inputs().hasPending());

    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    const fb::Rows after = stored();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << i << ": " << before[i][0].toString().toStdString();
}
