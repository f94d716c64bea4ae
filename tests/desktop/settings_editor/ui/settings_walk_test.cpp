/*
 * Runs the settings editor dialog against a test database and checks that saving changes just what
 * was typed. The fixture stores one downloaded snapshot and a sensor label; the editing tests open
 * and leave grid cells through the cell driver, and Save followed by OK writes a second snapshot.
 * The result is read back over a separate connection, so the checks see committed rows and not the
 * dialog's own state. The fixture owns the database, device list and error list that the dialog
 * points to, so the dialog has to be destroyed first.
 */
#include "desktop/cells/cell_editor_driver.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/ui/settings_editor_dialog.h"
#include "shared/settings_image_test_data.h"
#include "shared/settings_snapshot_codec.h"
#include "test_environment.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using namespace settings_editor;
using namespace SettingsVeridaneV26_V27I;
using cell_driver::Leave;

// A downloaded snapshot with every sensor kind, values outside their columns' ranges, finer
// than their formats, erased Singles and durations beyond a day.
SnapshotRow downloadedSnapshot()
{
    // The random record is the base, so fields not named below hold arbitrary content too. The
    // single writes have to follow it, since they overwrite chosen fields with the hard cases.
    rRegelDataV27I image = settings_test::randomRecord<rRegelDataV27I>(11);
    image.setByte(rSystemEinstellungen::ProgStufe, 1); // expert: every column shown
    image.setByte(rSystemEinstellungen::AnzTemp, 1);   // °F
    using W = rWerteRegelung;
    // The sensor kind goes into process 1 of a sensor and equals the sensor's number, so the kinds
    // run from 1 to SensorInputs. Modulo 17 keeps the socket within 0 to 16. Sensor 1 process 2
    // and sensor 2 process 1 both get 3, and the socket-sharing test relies on that.
    for (int s = 1; s <= SensorInputs; ++s) {
        const int element = *RegelDataBlocks::WerteRegelungAt(s, 1);
        image.setByte(element + W::Sensorart, static_cast<quint8>(s));
        for (int p = 1; p <= 4; ++p) {
            image.setByte(*RegelDataBlocks::WerteRegelungAt(s, p) + W::Dose,
                          static_cast<quint8>((s + p) % 17));
        }
    }
    const int ph = *RegelDataBlocks::WerteRegelungAt(1, 1);
    // A cell that rounds or wraps its value when it is merely opened would write back something
    // else: 7.256 has three decimals, and 25 * 3600 gives 90000 seconds, one hour more than a day.
    image.setSingle(ph + W::Sommer_Tag, 14.0f);
    image.setSingle(ph + W::Sommer_Nacht, 7.256f);
    image.setSingle(ph + W::Alarm_Nach, 25 * 3600.0f);
    image.setSingle(*rRegelDataV27I::SchalthystereseAt(1, 1), 0.005f);
    image.setSingle(*RegelDataBlocks::WerteRegelungAt(2, 1) + W::Sommer_Tag, 77.0f);
    // A NaN is unequal to itself, so comparing decoded floats would fail even for an untouched
    // value. The walk over the cells therefore compares the encoded bytes.
    image.setSingle(*RegelDataBlocks::WerteRegelungAt(2, 2) + W::Sommer_Tag,
                    std::numeric_limits<float>::quiet_NaN());
    tDosen sockets = settings_test::randomRecord<tDosen>(12);
    // An on value of 150 lies above a hundred percent and would show up as a changed byte if the
    // editor clamped it on leaving the cell.
    sockets.setByte(*tDosen::EntryOffset(2) + rDosen::ValueOn, 150);

    SnapshotRow row;
    row.veridaneId = 1;
    row.gespeichertAm = QDateTime(QDate(2025, 3, 4), QTime(9, 8, 7));
    row.firmware = QStringLiteral("veridaneI V27 DE");
    row.fwTyp = 2;
    row.fwVersion = 27;
    row.controlData = EncodeControlData(image, SettingsLayout::V27I);
    row.socketData = EncodeSocketData(sockets);
    row.bemerkungen = QStringLiteral("vom Gerät");
    row.status = 0;
    return row;
}

class SettingsWalk : public ::testing::Test
{
protected:
    // Stores device 1, its snapshot and the label in one transaction. The commit is needed before
    // a dialog opens or stored() runs, because other transactions cannot see uncommitted rows.
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, GERAETE_TYP) "
                                  "VALUES (1, TRUE, 'Riff', 0, '127.0.0.1', 4001, 0)"));
        SnapshotStore store(tr);
        store.insert(downloaded);
        store.storeLabel(1, 1, 1, QStringLiteral("Kalkreaktor"));
        tr.commit();
    }

    // Reads the snapshots of device 1 over a new connection, so a save that the dialog left
    // uncommitted does not appear. The tests rely on the order: the newly saved row comes first,
    // the downloaded one after it.
    std::vector<SnapshotRow> stored()
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return SnapshotStore(tr).snapshots(1);
    }

    // Shown, active and in edit mode.
    static bool startEditing(TdlgEditVeridaneProperties &dialog)
    {
        // Typing and focus changes reach the editors just in an active window, so a window that
        // does not become active ends the attempt with false. The mode is returned too, so a
        // refused edit button stops the test at its first assertion.
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        dialog.findChild<QPushButton *>(QStringLiteral("btnEditPropertys"))->click();
        return dialog.mode() == TdlgEditVeridaneProperties::Mode::Editing;
    }

    // Answers the dialog's questions without opening a box that would block the test: sending and
    // confirming succeed, information is dropped, and error texts are collected in errors for the
    // tests to check after saving. The pointers and the captured this refer to the fixture.
    EditorEnvironment environment()
    {
        EditorEnvironment env;
        env.database = &fixture.database();
        env.devices = &devices;
        env.sendMessage = [](const QString &) {
            return true;
        };
        env.confirm = [](QWidget *, const QString &) {
            return true;
        };
        env.showError = [this](QWidget *, const QString &text) {
            errors << text;
        };
        env.showInformation = [](QWidget *, const QString &) {
        };
        return env;
    }

    testing_support::TestDatabase fixture;
    SnapshotRow downloaded = downloadedSnapshot();
    TVeridanesList<desktop::RVeridane> devices;
    QStringList errors;
};

// Edit mode, every shown cell of every grid opened and left, save, OK: the saved image and
// socket table are the downloaded ones byte for byte, and the downloaded row is untouched.
TEST_F(SettingsWalk, OpeningAndLeavingEveryCellThenSavingChangesNoByte)
{
    TdlgEditVeridaneProperties dialog(environment());
    ASSERT_TRUE(startEditing(dialog));
    // The save button serves as the other widget that takes the focus when a cell is left by a
    // focus change. It is not clicked during the walk.
    QWidget &elsewhere = *dialog.findChild<QPushButton *>(QStringLiteral("btnSavePropterys"));

    int opened = 0;
    // The counter modulo 3 picks the way out, so cells 0, 3 and 6 are left by Return, 1, 4 and 7
    // by Tab, 2, 5 and 8 by a focus change. Each way may commit the editor along a different path.
    const Leave ways[] = {Leave::Return, Leave::Tab, Leave::FocusChange};
    for (QTableView *view : dialog.findChildren<QTableView *>()) {
        if (!view->isVisible() || !view->model() ||
            view->editTriggers() == QAbstractItemView::NoEditTriggers) { // the snapshot list
            continue;
        }
        QAbstractItemModel &model = *view->model();
        for (int column = 0; column < model.columnCount(); ++column) {
            if (view->isColumnHidden(column)) {
                continue;
            }
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex index = model.index(row, column);
                // Cells that the model marks as not editable have no editor to open, and asking
                // for one would fail the null check below.
                if (!(model.flags(index) & Qt::ItemIsEditable)) {
                    continue;
                }
                QWidget *editor = cell_driver::openEditor(*view, index);
                ASSERT_NE(editor, nullptr) << view->objectName().toStdString() << " " << row << "/"
                                           << column << " after " << opened;
                cell_driver::leave(*view, editor, ways[opened++ % 3], elsewhere);
                ASSERT_FALSE(cell_driver::editorOpen(*view))
                    << view->objectName().toStdString() << " " << row << "/" << column;
            }
        }
    }
    // Guards against an empty pass: if grids were hidden or not editable, the loops would skip
    // them and the byte comparison would still hold.
    EXPECT_GT(opened, 500);
    // Checked before saving, so a cell that recorded an edit with an unchanged value is caught as
    // well, which the saved bytes alone could not show.
    for (const SettingsTable *table : dialog.tables().all()) {
        EXPECT_FALSE(table->hasEdits());
    }

    dialog.findChild<QPushButton *>(QStringLiteral("btnSavePropterys"))->click();
    dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    const std::vector<SnapshotRow> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    // Comparing the whole row covers its time, firmware, remark and status besides the two data
    // blocks.
    EXPECT_EQ(rows[1], downloaded);
    EXPECT_EQ(rows[0].status.toInt(), 1);
    EXPECT_EQ(rows[0].controlData, downloaded.controlData);
    EXPECT_EQ(rows[0].socketData, downloaded.socketData);
    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    EXPECT_EQ(SnapshotStore(tr).label(1, 1, 1), QStringLiteral("Kalkreaktor"));
}

// Rows that name the same socket share its percentages: a value typed in one row shows in every
// row on that socket, also in a row switched to it afterwards, and it is the value saved.
TEST_F(SettingsWalk, RowsOnOneSocketShowAndSaveTheValueLastTypedForIt)
{
    TdlgEditVeridaneProperties dialog(environment());
    ASSERT_TRUE(startEditing(dialog));
    QWidget &elsewhere = *dialog.findChild<QPushButton *>(QStringLiteral("btnSavePropterys"));
    auto *sensor1 = dialog.findChild<QTableView *>(QStringLiteral("grid_Sensor 1"));
    auto *sensor2 = dialog.findChild<QTableView *>(QStringLiteral("grid_Sensor 2"));
    ASSERT_TRUE(sensor1 && sensor2);
    // Grid rows and the sensors array count from 0 while sensors and processes count from 1, so
    // sensors[0] is sensor 1 and its row 1 is process 2.
    const SettingsTable &table = dialog.tables().sensors[0];
    const int dose = *table.columnIndex(QStringLiteral("Dose"));
    const int on = *table.columnIndex(QStringLiteral("Ein_Proz"));
    const int off = *table.columnIndex(QStringLiteral("Aus_Proz"));
    // Sensor s, process p switches socket (s + p) % 17: socket 3 is sensor 1 process 2 and
    // sensor 2 process 1; sensor 1 process 3 is on socket 4.
    ASSERT_EQ(table.value(1, QStringLiteral("Dose")).toInt(), 3);
    ASSERT_EQ(table.value(2, QStringLiteral("Dose")).toInt(), 4);
    auto shown = [](QTableView *view, int row, int column) {
        return view->model()->data(view->model()->index(row, column)).toString();
    };
    // The off value comes from the random socket record, so it is read from the grid before any
    // typing and compared later to show that typing an on value leaves it alone.
    const QString storedOff = shown(sensor2, 0, off);

    QWidget *editor = cell_driver::openEditor(*sensor1, sensor1->model()->index(1, on));
    ASSERT_NE(editor, nullptr);
    cell_driver::typeInto(editor, QStringLiteral("55"));
    cell_driver::leave(*sensor1, editor, Leave::Return, elsewhere);
    EXPECT_EQ(shown(sensor1, 1, on), QStringLiteral("55"));
    EXPECT_EQ(shown(sensor2, 0, on), QStringLiteral("55"));
    EXPECT_EQ(shown(sensor2, 0, off), storedOff);

    // Process 3 moves from socket 4 to socket 3: it shows what was typed for socket 3.
    editor = cell_driver::openEditor(*sensor1, sensor1->model()->index(2, dose));
    ASSERT_NE(editor, nullptr);
    // One step up in the list takes the cell from socket 4 to socket 3. The assertion after
    // leaving proves the move, as the checks below would mean nothing on another socket.
    QTest::keyClick(editor, Qt::Key_Up);
    cell_driver::leave(*sensor1, editor, Leave::Tab, elsewhere);
    ASSERT_EQ(table.value(2, QStringLiteral("Dose")).toInt(), 3);
    EXPECT_EQ(shown(sensor1, 2, on), QStringLiteral("55"));
    EXPECT_EQ(shown(sensor1, 2, off), storedOff);

    // The off value typed in the moved row reaches the rows that were there first.
    editor = cell_driver::openEditor(*sensor1, sensor1->model()->index(2, off));
    ASSERT_NE(editor, nullptr);
    cell_driver::typeInto(editor, QStringLiteral("7"));
    cell_driver::leave(*sensor1, editor, Leave::Tab, elsewhere);
    EXPECT_EQ(shown(sensor1, 1, off), QStringLiteral("7"));
    EXPECT_EQ(shown(sensor2, 0, off), QStringLiteral("7"));

    dialog.findChild<QPushButton *>(QStringLiteral("btnSavePropterys"))->click();
    dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const std::vector<SnapshotRow> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    // The expected table is the downloaded one with two bytes of entry 3 changed to 55 and 7.
    // Comparing whole tables also proves that socket 4, which process 3 left, kept its stored
    // values.
    tDosen expected = DecodeSocketData(QByteArrayView(downloaded.socketData));
    expected.setByte(*tDosen::EntryOffset(3) + rDosen::ValueOn, 55);
    expected.setByte(*tDosen::EntryOffset(3) + rDosen::ValueOff, 7);
    EXPECT_EQ(DecodeSocketData(QByteArrayView(rows[0].socketData)), expected);
}

// At the opening size the snapshot's time, firmware and remark are shown whole, and every grid
// column is as wide as its caption and its widest value (every sensor kind, expert level, °F).
TEST_F(SettingsWalk, FieldsAndColumnsShowTheirTextsWhole)
{
    TdlgEditVeridaneProperties dialog(environment());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(dialog.width(), std::min(1200, screen.width()));
    for (const char *name : {"cxdeDatumZeit", "cxteFirmwareversion", "cxteBemerkungen"}) {
        SCOPED_TRACE(name);
        auto *edit = dialog.findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr);
        ASSERT_FALSE(edit->text().isEmpty());
        // The frame on both sides and four more pixels are taken off the width. With a frame of 2
        // and a field 200 pixels wide, the text may take up to 192.
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()),
                  edit->width() - 2 * frame - 4)
            << edit->text().toStdString() << " in " << edit->width();
    }
    int checked = 0;
    for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
        QHeaderView *header = nullptr;
        // Tables and trees reach their header through different methods. Other item views keep a
        // null header and are skipped below, as are hidden views and those without a model.
        if (auto *table = qobject_cast<QTableView *>(view))
            header = table->horizontalHeader();
        else if (auto *tree = qobject_cast<QTreeView *>(view))
            header = tree->header();
        if (!header || !view->isVisible() || !view->model())
            continue;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            SCOPED_TRACE(
                view->objectName().toStdString() + " " +
                view->model()->headerData(column, Qt::Horizontal).toString().toStdString());
            // The first hint is the room the caption needs, the second the room of the cell
            // contents, so the column has to hold the larger of the two.
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
            EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column));
            ++checked;
        }
    }
    // Without a minimum count the test would pass when the loop found no visible columns.
    EXPECT_GT(checked, 100);
}

} // namespace
