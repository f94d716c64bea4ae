/*
 * Tests the values dialog as a whole: loading by device and date range, editing, deleting,
 * searching, exporting, window placement and, above all, what OK and Cancel do when the database
 * link fails. SetUp commits six rows for two devices, and the tests act on the dialog through its
 * widgets and its model. Edits collect in the dialog's transaction until OK commits them, so
 * results are read back over separate connections that see committed data only. Link failures are
 * staged with a proxy between the dialog and the server, taken down and up at chosen moments.
 * Messages, file choices and opened files are recorded by the fixture instead of being shown.
 */
#include "database_behind_proxy.h"
#include "desktop/cells/cell_editor_driver.h"
#include "desktop/core/options/log_rows.h"
#include "desktop/core/options/values_model.h"
#include "desktop/ui/date_time_field.h"
#include "desktop/ui/record_info_label.h"
#include "desktop/ui/values_dialog.h"
#include "lost_ok_answer.h"
#include "recording_dialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// Rows are shown by ascending time, so for the first device row 0 holds the value 3 of three days
// ago and row 3 holds today's value 0. Many row numbers in the tests rest on this order.
class ValuesDialog : public ::testing::Test, protected testing_support::LogRows
{
protected:
    // Each value equals the age of its row in days, which lets the tests name a row by its value.
    // Six rows are committed in all, four of them for the first device within the last thirty
    // days.
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        addDevice(2, "Teich");
        const QDate today = QDate::currentDate();
        for (int day = 0; day < 4; ++day)
            addValue(1, QDateTime(today.addDays(-day), QTime(6, 0)), day);
        addValue(1, QDateTime(today.addDays(-40), QTime(6, 0)), 9); // before "Von:"
        addValue(2, QDateTime(today, QTime(7, 0)), 5);
    }
    // Commits at once, so the row is there before a dialog opens its own transaction. TEXT1 begins
    // with an @ for the sake of the export test.
    void addValue(int device, const QDateTime &when, double value)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, TEXT1) "
                   "VALUES (?, ?, ?, '@Notiz')",
                   {device, when, value});
        tr.commit();
    }
    // The top bar is disabled from the click until the load 50 ms later has run.
    static void refresh(TdlgEditValues &dialog)
    {
        // The load does not run inside click(), so the disabled state can be checked before
        // waiting for the end. A load that ends in an error message passes here too; callers check
        // the errors and row count themselves.
        dialog.btnRefresh()->click();
        EXPECT_TRUE(dialog.refreshing());
        EXPECT_FALSE(dialog.devices()->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.refreshing(); }, 10000));
        EXPECT_TRUE(dialog.btnRefresh()->isEnabled());
        EXPECT_TRUE(dialog.devices()->isEnabled());
    }

    // The dialog is returned without being shown; tests that need focus or visibility show it
    // themselves. The limit is the largest number of rows a load may bring, and only the row limit
    // test lowers it.
    std::unique_ptr<TdlgEditValues> open(qint64 limit = 500000)
    {
        return std::make_unique<TdlgEditValues>(
            fixture.database(), dialogs,
            [this](const QUrl &url) {
                opened << url;
                return true;
            },
            nullptr, limit);
    }
    // Types into the "Input 1" cell of a row and leaves the editor with Return.
    static void typeInput1(TdlgEditValues &dialog, int row, const QString &text)
    {
        QTableView &grid = *dialog.grid();
        QWidget *editor =
            cell_driver::openEditor(grid, grid.model()->index(row, TValuesModel::FirstInputColumn));
        // ASSERT_NE leaves only this helper, not the test that called it. On success the edited
        // row can still be waiting to be stored, so tests that need it in the transaction move to
        // another row next, for example with clickInput1().
        ASSERT_NE(editor, nullptr);
        cell_driver::typeInto(editor, text);
        cell_driver::leave(grid, editor, cell_driver::Leave::Return, *dialog.edSearch());
    }
    static void clickInput1(TdlgEditValues &dialog, int row)
    {
        QTableView &grid = *dialog.grid();
        // visualRect() gives coordinates of the viewport, so the click has to go to the viewport
        // and not to the grid, whose headers would shift the position.
        const QRect cell =
            grid.visualRect(grid.model()->index(row, TValuesModel::FirstInputColumn));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
    static bool showActive(QWidget &dialog)
    {
        dialog.show();
        dialog.activateWindow();
        // Without an active window the editors and the device list would not get the keyboard
        // focus that simulated keys rely on.
        return QTest::qWaitForWindowActive(&dialog);
    }
    // Committed by another user or program.
    void otherUser(const QString &sql, const QVariantList &params)
    {
        // A connection and transaction of its own, committed before returning, so the change is
        // independent of the state of the dialog's link.
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        tr.execute(sql, params);
        tr.commit();
    }
    int committedWhere(const QString &condition, const QVariantList &params)
    {
        // The condition becomes part of the SQL text while its values are bound to the question
        // marks in order. A new connection per call makes sure the count reflects what is
        // committed now.
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.queryValue("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE " + condition, params)
            .toInt();
    }
    // Counts both devices and the row of 40 days ago too: 6 after SetUp, 7 once one row has been
    // added.
    int committedCount()
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.queryValue("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG").toInt();
    }

    // Collects messages over the whole test, also across several dialogs, so a loop that counts
    // errors per round has to clear them first.
    desktop_testing::RecordingDialogs dialogs;
    // The URLs the dialog asked to open, in order. The opener given by open() reports success
    // without starting a program.
    QList<QUrl> opened;
};

} // namespace

// The first device has five rows, but the one of 40 days ago lies before the default start date,
// which leaves four. Changing the device index loads the other device's single row without a
// refresh.
TEST_F(ValuesDialog, OpensWithTheFirstDeviceAndTheLastThirtyDays)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Erfasste Werte");
    EXPECT_EQ(dialog->devices()->count(), 2);
    EXPECT_EQ(dialog->model().rowCount(), 4);
    EXPECT_EQ(dialog->grid()->currentIndex().row(), 3); // the last row
    dialog->devices()->setCurrentIndex(1);
    EXPECT_EQ(dialog->model().rowCount(), 1);
    dialog->reject();
}

TEST_F(ValuesDialog, DeleteAndAddCommitOnOkAndRollBackOnClose)
{
    // Hides the fixture's function of the same name, because the conditions here are plain
    // literals without bound values.
    const auto committedWhere = [this](const char *condition) {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr
            .queryValue(QStringLiteral("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE ") +
                        QLatin1String(condition))
            .toInt();
    };
    // The oldest row shown (value 3) is deleted and a row without values added.
    struct Case
    {
        bool ok;
        // The number of rows with the value 3 expected afterwards, not the number deleted: 1 after
        // closing, 0 after OK.
        int deleted;
        // The number of stored rows without a first input: the added row after OK, none after
        // closing.
        int added;
    };
    // Closing has to come first: its rollback leaves the data as SetUp made it, so the second
    // round starts from the same four rows. The other way round, the value 3 would already be
    // gone.
    for (const Case c : {Case{false, 1, 0}, Case{true, 0, 1}}) {
        auto dialog = open();
        dialog->show();
        dialog->grid()->selectRow(0);
        dialog->btnDelete()->click();
        // 4 - 1 = 3 rows after the deletion and 4 again after the new one, so the row count alone
        // could not tell the two edits from no edit at all.
        EXPECT_EQ(dialog->model().rowCount(), 3);
        dialog->btnNew()->click();
        EXPECT_EQ(dialog->model().rowCount(), 4);
        if (c.ok)
            dialog->btnOK()->click();
        else
            dialog->close();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
        EXPECT_EQ(committedWhere("VERIDANE_ID = 1 AND INPUT1 = 3"), c.deleted) << c.ok;
        EXPECT_EQ(committedWhere("INPUT1 IS NULL"), c.added) << c.ok;
        // Either way of ending the dialog must also have ended the model's work on the database.
        EXPECT_FALSE(dialog->model().isActive());
    }
}

// The user picks another device while a changed row cannot be stored: the row stays in sight,
// and the device list with it.
TEST_F(ValuesDialog, RefusedRowKeepsItsDeviceInTheList)
{
    auto dialog = open();
    dialog->show();
    TValuesModel &model = dialog->model();
    const QModelIndex last = model.index(3, TValuesModel::TimeColumn);
    // The last row gets the time of the row above it. Two rows of one device with the same time
    // collide, so storing the changed row is bound to fail.
    ASSERT_TRUE(model.setData(last, model.index(2, TValuesModel::TimeColumn).data(Qt::EditRole)));
    dialog->devices()->setFocus();
    // Down in the focused list picks the next device, which first has to store the pending row.
    // The refusal gives one message and puts the list back to the device whose rows are shown.
    QTest::keyClick(dialog->devices(), Qt::Key_Down);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialog->devices()->currentText(), "Aquarium");
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.isPending(3));
    dialog->reject();
}

// The database link drops before the user picks another device, and the server still answers:
// the choice works at once on a fresh link.
TEST_F(ValuesDialog, DroppedLinkIsTakenUpAgainByADeviceChange)
{
    auto dialog = open();
    dialog->show();
    // Breaks the link on the program's side only; the server stays reachable, so a reconnect can
    // succeed without the user noticing.
    fixture.database().abort();
    dialog->devices()->setFocus();
    QTest::keyClick(dialog->devices(), Qt::Key_Down);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(dialog->devices()->currentText(), "Teich");
    EXPECT_EQ(dialog->model().rowCount(), 1);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
}

// While the database is away a device change says so once and stays on the shown device.
TEST_F(ValuesDialog, DeviceChangeWhileTheDatabaseIsAwayIsShownOnce)
{
    // Declared before the dialog, so the dialog is destroyed first and never outlives the database
    // object it was given.
    testing_support::DatabaseBehindProxy server(fixture);
    TdlgEditValues dialog(server.database, dialogs, nullptr, nullptr);
    dialog.show();
    server.proxy.down();
    dialog.devices()->setFocus();
    QTest::keyClick(dialog.devices(), Qt::Key_Down);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains("Verbindung zur Datenbank"))
        << dialogs.errors.first().toStdString();
    // List and rows must agree after the failure: the list returns to the first device, whose four
    // rows are still shown.
    EXPECT_EQ(dialog.devices()->currentText(), "Aquarium");
    EXPECT_EQ(dialog.model().rowCount(), 4);
    server.proxy.up();
    // The same key press succeeds once the server can be reached. The error count stays at 1, so
    // the reconnect brings no further message.
    QTest::keyClick(dialog.devices(), Qt::Key_Down);
    EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(dialog.devices()->currentText(), "Teich");
    dialog.reject();
}

// The database went away and came back while the dialog sat idle: "Aktualisieren" works at once.
TEST_F(ValuesDialog, RefreshWorksAtOnceAfterTheDatabaseCameBack)
{
    testing_support::DatabaseBehindProxy server(fixture);
    TdlgEditValues dialog(server.database, dialogs, nullptr, nullptr);
    ASSERT_TRUE(showActive(dialog));
    // Down and straight up again cuts the link the dialog held while leaving the server reachable,
    // so the dialog learns of it only with the next request.
    server.proxy.down();
    server.proxy.up();
    refresh(dialog);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(dialog.model().rowCount(), 4);
    dialog.reject();
}

// The server stored a new row and a changed one but the answer to OK never came. OK again
// closes without a collision with the new row itself; Cancel instead leaves the values as
// before the dialog.
TEST_F(ValuesDialog, LostAnswerToOkIsResolvedOnTheNextClick)
{
    // Both rounds work on the same fixture data. The OK round therefore undoes its changes at the
    // end, while the Cancel round has to restore the data through the dialog itself.
    for (const bool okAgain : {true, false}) {
        SCOPED_TRACE(okAgain ? "OK again" : "Cancel");
        dialogs.errors.clear();
        testing_support::DatabaseBehindProxy server(fixture);
        TdlgEditValues dialog(server.database, dialogs, nullptr, nullptr);
        ASSERT_TRUE(showActive(dialog));
        const auto type = [&](int row, const QString &text) {
            typeInput1(dialog, row, text);
        };
        const auto clickRow = [&](int row) {
            clickInput1(dialog, row);
        };
        QTest::mouseClick(dialog.btnNew(), Qt::LeftButton);
        // The new row is appended last, at index 4 of 5, and stays there while row 0 is edited.
        type(dialog.model().rowCount() - 1, "4.5");
        clickRow(0); // stores the new row
        type(0, "6.5");
        clickRow(1); // stores the change of the value 3
        // Both edits must already be in the transaction, with nothing waiting in the grid. What
        // gets lost is then purely the answer to the commit.
        ASSERT_FALSE(dialog.model().hasPending());
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

        desktop_testing::ClickOkAndLoseTheAnswer(server.proxy, dialog, dialog.btnOK(), dialogs);
        // 6 rows from SetUp plus the new one. The commit took effect, so the dialog cannot treat
        // the missing answer as a rollback.
        EXPECT_EQ(committedCount(), 7); // done on the server all the same

        server.proxy.up();
        if (okAgain)
            QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        // Cancel ends as rejected even though the values were committed in between; the comparison
        // below shows that they have been taken back.
        EXPECT_EQ(dialog.result(), okAgain ? QDialog::Accepted : QDialog::Rejected);
        // The one message is from the lost answer. Neither the second OK nor Cancel may add
        // another.
        EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join('\n').toStdString();
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        const fb::Rows stored =
            tr.query("SELECT VERIDANE_ID, INPUT1, TEXT1 FROM KURVENAUFZEICHNUNG "
                     "ORDER BY VERIDANE_ID, INPUT1");
        // The new row was given only its first input, so its TEXT1 is NULL and differs from the
        // note of the other rows.
        const QVariant none = QVariant::fromValue(nullptr);
        // Sorted by device and value. After OK the 3 has become 6.5 and 4.5 has been added, seven
        // rows; after Cancel the six rows of SetUp are back, with the 3 among them.
        const fb::Rows expected =
            okAgain ? fb::Rows{{1, 0.0, "@Notiz"}, {1, 1.0, "@Notiz"}, {1, 2.0, "@Notiz"},
                               {1, 4.5, none},     {1, 6.5, "@Notiz"}, {1, 9.0, "@Notiz"},
                               {2, 5.0, "@Notiz"}}
                    : fb::Rows{{1, 0.0, "@Notiz"}, {1, 1.0, "@Notiz"}, {1, 2.0, "@Notiz"},
                               {1, 3.0, "@Notiz"}, {1, 9.0, "@Notiz"}, {2, 5.0, "@Notiz"}};
        EXPECT_EQ(stored, expected);
        if (okAgain) {
            // Removes the added row and turns 6.5 back into 3, so that the Cancel round finds the
            // six original rows.
            tr.execute("DELETE FROM KURVENAUFZEICHNUNG WHERE INPUT1 = 4.5");
            tr.execute("UPDATE KURVENAUFZEICHNUNG SET INPUT1 = 3 WHERE INPUT1 = 6.5");
            tr.commit();
        }
    }
}

// The database goes away under the dialog after edits of two devices, a deletion and a new row,
// and comes back: OK fails while it is away and keeps the rows on screen; once it answers, OK
// stores every edit.
TEST_F(ValuesDialog, OkAfterTheDatabaseCameBackStoresEveryEdit)
{
    testing_support::DatabaseBehindProxy server(fixture);
    TdlgEditValues dialog(server.database, dialogs, nullptr, nullptr);
    ASSERT_TRUE(showActive(dialog));
    const int input1 = TValuesModel::FirstInputColumn;
    const auto type = [&](int row, const QString &text) {
        typeInput1(dialog, row, text);
    };
    const auto clickRow = [&](int row) {
        clickInput1(dialog, row);
    };

    // Row 3 is today's row with the value 0. Its change is the first of several edits that the
    // lost transaction takes with it.
    type(3, "7.5");
    clickRow(0);                                           // stores today's row in the transaction
    QTest::mouseClick(dialog.btnDelete(), Qt::LeftButton); // the row of value 3
    ASSERT_EQ(dialog.model().rowCount(), 3);
    dialog.devices()->setFocus();
    // Changing the device replaces the rows in the grid, so from here on the first device's edits
    // are no longer on screen, yet OK has to store them as well.
    QTest::keyClick(dialog.devices(), Qt::Key_Down);
    ASSERT_EQ(dialog.devices()->currentText(), "Teich");
    type(0, "5.25");
    QTest::mouseClick(dialog.btnNew(), Qt::LeftButton); // stores Teich's row
    // This row is never left before OK, so the failure meets edits already sent to the server
    // together with one still pending in the grid.
    type(1, "1.5");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    server.proxy.down();
    // OK is tried twice while the server is away, to show that a failed attempt does not use up
    // the edits. Each try adds exactly one message.
    for (int tries = 1; tries <= 2; ++tries) {
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        EXPECT_EQ(dialogs.errors.size(), tries);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // The second device still shows its changed row and the new one with 1.5.
    EXPECT_EQ(dialog.model().rowCount(), 2);
    EXPECT_EQ(dialog.model().value(1, input1).toDouble(), 1.5);

    server.proxy.up();
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.errors.size(), 2) << dialogs.errors.join('\n').toStdString();

    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    // The start date keeps out the untouched row of 40 days ago with the value 9.
    const fb::Rows stored = tr.query("SELECT VERIDANE_ID, INPUT1 FROM KURVENAUFZEICHNUNG "
                                     "WHERE DATUM_ZEIT > ? ORDER BY VERIDANE_ID, INPUT1",
                                     {QDate::currentDate().addDays(-30).startOfDay()});
    // First device: 0 became 7.5, 3 was deleted, 1 and 2 are untouched. Second device: 5 became
    // 5.25 and 1.5 was added. A lost edit or one stored twice would change this list.
    const fb::Rows expected{{1, 1.0}, {1, 2.0}, {1, 7.5}, {2, 1.5}, {2, 5.25}};
    EXPECT_EQ(stored, expected);
}

// Another program stored a value at 09:00:00.1234: edited through the grid's editor, OK stores
// it under its exact time.
TEST_F(ValuesDialog, ARowStoredWithTenThousandthsIsChangedThroughTheGrid)
{
    // A QDateTime holds whole milliseconds, so .1234 would be cut to .123. The time is therefore
    // passed as text and converted by the server.
    const QString fine = QDate::currentDate().addDays(-1).toString(Qt::ISODate) + " 09:00:00.1234";
    otherUser("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1) "
              "VALUES (1, CAST(? AS TIMESTAMP), 1)",
              {fine});
    testing_support::DatabaseBehindProxy server(fixture);
    TdlgEditValues dialog(server.database, dialogs, nullptr, nullptr);
    ASSERT_TRUE(showActive(dialog));
    ASSERT_EQ(dialog.model().rowCount(), 5);
    // The row is searched by its hour, as the rows from SetUp for this device are at 06:00. Had
    // none matched, row would end at 5 and the assertion below would stop the test.
    int row = 0;
    while (row < 5 &&
           dialog.model().value(row, TValuesModel::TimeColumn).toDateTime().time().hour() != 9)
        ++row;
    ASSERT_LT(row, 5);
    typeInput1(dialog, row, "2.5");
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Compares with the exact time, so the row must have kept its fourth decimal while its value
    // changed from 1 to 2.5.
    EXPECT_EQ(committedWhere("DATUM_ZEIT = CAST(? AS TIMESTAMP) AND INPUT1 = 2.5", {fine}), 1);
    // 6 rows plus the one inserted above: the edit changed that row and did not add a second one
    // at a rounded time.
    EXPECT_EQ(committedCount(), 7);
}

// The user changes a row; while the link is down another user changes the same row. OK names
// the row, the dialog stays open with the user's value marked, and the other user's values stay.
TEST_F(ValuesDialog, AnotherUsersChangeDuringALostLinkIsAConflictAtOk)
{
    testing_support::DatabaseBehindProxy server(fixture);
    TdlgEditValues dialog(server.database, dialogs, nullptr, nullptr);
    ASSERT_TRUE(showActive(dialog));
    ASSERT_EQ(dialog.model().rowCount(), 4);
    const int row = 1; // the value 2 of two days ago
    ASSERT_EQ(dialog.model().value(row, TValuesModel::FirstInputColumn).toDouble(), 2.0);
    // Taken from the model before the link drops; it later finds the same row for the other user
    // and for the check of the message.
    const QDateTime when = dialog.model().value(row, TValuesModel::TimeColumn).toDateTime();
    typeInput1(dialog, row, "7.5");
    clickInput1(dialog, 0); // stores the row in the transaction
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    server.proxy.down();
    // Comes after the cut, because the dialog's transaction had already changed this row. The
    // other user does not go through the proxy and can commit while it is down.
    otherUser("UPDATE KURVENAUFZEICHNUNG SET INPUT1 = 42, TEXT2 = 'anderer' "
              "WHERE VERIDANE_ID = 1 AND DATUM_ZEIT = ?",
              {when});
    server.proxy.up();
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1);
    const QString text = dialogs.errors.first();
    // The message must name the row by its time: the date in the locale's short format followed by
    // the 06:00:00 from SetUp.
    EXPECT_TRUE(text.contains(QLocale().toString(when.date(), QLocale::ShortFormat) + " 06:00:00"))
        << text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The refused row keeps the user's 7.5 on screen although 42 is stored, so the user can see
    // which value did not get through.
    EXPECT_TRUE(dialog.model().isRefused(row));
    EXPECT_EQ(dialog.model().value(row, TValuesModel::FirstInputColumn).toDouble(), 7.5);

    EXPECT_EQ(committedWhere("VERIDANE_ID = 1 AND DATUM_ZEIT = ? AND INPUT1 = 42 AND "
                             "TEXT2 = 'anderer'",
                             {when}),
              1);
    dialog.reject();
}

// After "Neu" the keys go to the new row: typing opens its first value, Return stores it and adds
// no second row.
TEST_F(ValuesDialog, TypingAfterNewFillsTheNewRow)
{
    auto dialog = open();
    ASSERT_TRUE(showActive(*dialog));
    QTest::mouseClick(dialog->btnNew(), Qt::LeftButton);
    ASSERT_EQ(dialog->model().rowCount(), 5);
    // Each key goes where the keyboard focus is at that moment, as a user's keys do.
    for (const char key : std::string("7.5\r")) {
        // Looked up anew for each key: the first one goes to the grid and opens the editor, which
        // then has the focus for the rest. Keys sent to a fixed widget would hide a wrong focus.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (key == '\r')
            QTest::keyClick(focused, Qt::Key_Return);
        else
            QTest::keyClick(focused, key);
        QApplication::processEvents();
    }
    // Gives work queued by Return a chance to run, so that an unwanted second row would be there
    // before the rows are counted.
    QApplication::processEvents();
    EXPECT_EQ(dialog->model().rowCount(), 5);
    EXPECT_EQ(dialog->model().value(4, TValuesModel::FirstInputColumn).toDouble(), 7.5);
    EXPECT_EQ(dialog->laRecord()->text(), "Datensatz 5 von 5");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    dialog->reject();
}

// A failed OK leaves the user on the row they were on, and the information panel says which.
TEST_F(ValuesDialog, FailedOkKeepsTheFocusedRow)
{
    testing_support::DatabaseBehindProxy server(fixture);
    TdlgEditValues dialog(server.database, dialogs, nullptr, nullptr);
    ASSERT_TRUE(showActive(dialog));
    QTableView &grid = *dialog.grid();
    // The panel counts from 1, so index 1 is shown as record 2 of 4.
    const QModelIndex second = grid.model()->index(1, TValuesModel::FirstInputColumn);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(second).center());
    ASSERT_EQ(dialog.laRecord()->text(), "Datensatz 2 von 4");

    server.proxy.down();
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialog.isVisible());
    // Storing and reconnecting must not move the current row, not even back to the last one, where
    // a newly opened dialog starts.
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(dialog.laRecord()->text(), "Datensatz 2 von 4");
    dialog.reject();
}

// With a limit of 4 the default range just fits. Starting 60 days back adds the row of 40 days
// ago, and with 5 rows the load is refused and the grid left empty. The refusal must not stick:
// the other device has one row in that range and loads normally.
TEST_F(ValuesDialog, RowLimitRefusesTheRefreshAndLaterChoicesLoadAgain)
{
    auto dialog = open(4);
    EXPECT_EQ(dialog->model().rowCount(), 4); // exactly the limit
    dialog->deFrom()->setDateTime(QDate::currentDate().addDays(-60).startOfDay());
    refresh(*dialog);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().startsWith("Wählen sie einen anderen Datumsbereich aus."));
    EXPECT_EQ(dialog->model().rowCount(), 0);
    dialog->devices()->setCurrentIndex(1); // another device: loaded within the limit
    EXPECT_EQ(dialog->model().rowCount(), 1);
    dialog->reject();
}

// Two of four rows are selected, so the file shows whether the export keeps to the selection. The
// second export goes to a folder that does not exist, which makes the writing fail.
TEST_F(ValuesDialog, ExportWritesTheSelectedRowsThenOpensTheFile)
{
    QTemporaryDir dir;
    auto dialog = open();
    // Drops whatever the dialog selected on opening, so that exactly the rows 1 and 2 are
    // exported.
    dialog->grid()->clearSelection();
    dialog->grid()->selectionModel()->select(dialog->grid()->model()->index(1, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    dialog->grid()->selectionModel()->select(dialog->grid()->model()->index(2, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    dialogs.fileToSave = dir.filePath("Veridanewerte.csv");
    dialog->btnExport()->click();
    EXPECT_EQ(dialogs.saveTitles, QStringList{"Datei speichern..."});
    // The name is proposed without an ending; the chosen file name brings .csv here and .xlsx
    // below.
    EXPECT_EQ(dialogs.proposedNames, QStringList{"Veridanewerte"});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toLocalFile(), dialogs.fileToSave);
    QFile file(dialogs.fileToSave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Each line ends with CR LF: one heading line and two rows make 3.
    EXPECT_EQ(text.count("\r\n"), 3);
    // The stored @Notiz is written in quotes with an apostrophe in front, once per exported row.
    // Spreadsheet programs would otherwise take a leading @ as the start of a formula.
    EXPECT_EQ(text.count("\"'@Notiz\""), 2);

    // A failed export opens nothing.
    dialogs.fileToSave = dir.filePath("missing/folder/x.xlsx");
    dialog->btnExport()->click();
    // Still the one file from the first export; the failure is reported by a message instead.
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().startsWith("Achtung! Die Daten konnten nicht exportiert"));
    dialog->reject();
}

// The added row of yesterday 08:00 sorts between yesterday's 06:00 and today, so it is row 3 of
// the model but row 0 once the search hides the others. Code that mixed up the two numberings
// would export or delete the row of three days ago.
TEST_F(ValuesDialog, SearchPanelShowsTheMatchingRowsAndTheGridActsOnThem)
{
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, TEXT2) "
                   "VALUES (1, ?, 7.5, 'Wasserwechsel')",
                   {QDateTime(QDate::currentDate().addDays(-1), QTime(8, 0))});
        tr.commit();
    }
    QTemporaryDir dir;
    auto dialog = open();
    dialog->show();
    EXPECT_TRUE(dialog->edSearch()->isVisible());
    EXPECT_EQ(dialog->laRecord()->text(), "Datensatz 5 von 5");

    // Typing searches after a short pause, in every column, whatever the case.
    QTest::keyClicks(dialog->edSearch(), "WASSERw");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->shownRows().rowCount() == 1; }, 10000));
    EXPECT_EQ(dialog->laRecord()->text(), "Datensatz 1 von 1");
    // The search only hides rows; the model still holds all five.
    EXPECT_EQ(dialog->model().rowCount(), 5);

    // The export and the deletion take the shown row, not the model's row at that place.
    dialogs.fileToSave = dir.filePath("gefunden.csv");
    dialog->btnExport()->click();
    QFile file(dialogs.fileToSave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The heading line and the single row found.
    EXPECT_EQ(text.count("\r\n"), 2);
    EXPECT_TRUE(text.contains("Wasserwechsel"));
    dialog->btnDelete()->click();
    EXPECT_EQ(dialog->shownRows().rowCount(), 0);
    ASSERT_EQ(dialog->model().rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_NE(dialog->model().index(row, TValuesModel::FirstInputColumn).data(), 7.5);

    // Another search by the number as shown; a new row ends the search and is focused.
    dialog->edSearch()->setText("2.00");
    // Runs the search at once instead of waiting for the pause after typing.
    dialog->applySearch();
    EXPECT_EQ(dialog->shownRows().rowCount(), 1);
    dialog->btnNew()->click();
    EXPECT_TRUE(dialog->edSearch()->text().isEmpty());
    EXPECT_EQ(dialog->shownRows().rowCount(), 5);
    // The grid's index belongs to the filtered rows and has to be mapped to the model before
    // asking about the row's state.
    EXPECT_TRUE(dialog->model().isPending(
        dialog->shownRows().mapToSource(dialog->grid()->currentIndex()).row()));
    dialog->btnOK()->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    // SetUp's 6 rows and the one inserted here make 7, and one deletion and one addition leave it
    // at 7.
    EXPECT_EQ(committedCount(), 7); // one deleted, one added
}

// Four dialogs run one after the other on the same settings file, each checking what its
// predecessor left and then setting up the case for the next: a normal position, maximized, and
// larger than the screen.
TEST_F(ValuesDialog, PlacementIsRememberedAndFittedToTheScreen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("veridane.conf");
    const auto run = [&](const std::function<void(TdlgEditValues &)> &act) {
        TdlgEditValues dialog(fixture.database(), dialogs, {}, nullptr, 500000,
                              std::make_unique<QSettings>(file, QSettings::IniFormat));
        dialog.show();
        // The window is changed only after the start has finished, so that restoring the
        // remembered placement cannot overwrite what act() sets.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isStarted(); }, 10000));
        act(dialog);
        // Leaving by Cancel must remember the placement too. The dialog and its settings object
        // are destroyed at the end of the lambda, so the next run reads the file afresh.
        dialog.reject();
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Lies wholly inside the free screen area, with 30 pixels left on either side, so the next run
    // must restore it without any fitting.
    const QRect placed(screen.left() + 30, screen.top() + 40, screen.width() - 60,
                       screen.height() / 2);
    run([&](TdlgEditValues &dialog) { dialog.setGeometry(placed); });
    run([&](TdlgEditValues &dialog) {
        EXPECT_EQ(dialog.geometry().size(), placed.size());
        EXPECT_EQ(dialog.geometry().topLeft(), placed.topLeft());
        dialog.setWindowState(Qt::WindowMaximized);
    });
    run([&](TdlgEditValues &dialog) {
        EXPECT_TRUE(dialog.isMaximized());
        // The normal state is set first, so that the oversized geometry is remembered as that of a
        // normal window and not of a maximized one.
        dialog.setWindowState(Qt::WindowNoState);
        dialog.setGeometry(screen.left() + 10, screen.top() + 10, screen.width() + 200,
                           screen.height() + 100); // larger than the screen
    });
    run([&](TdlgEditValues &dialog) {
        EXPECT_FALSE(dialog.isMaximized());
        EXPECT_TRUE(screen.contains(dialog.geometry()))
            << dialog.geometry().x() << "," << dialog.geometry().y() << " "
            << dialog.geometry().width() << "x" << dialog.geometry().height();
    });
    QSettings stored(file, QSettings::IniFormat);
    EXPECT_TRUE(stored.childGroups().contains("dlgEditValues"));
}

// The two fields behave differently when cleared. Without a start date there is no lower bound, so
// the fifth row appears; without an end date nothing is found, and this is an empty result, not an
// error.
TEST_F(ValuesDialog, ClearedVonTakesEverythingUpToBis)
{
    auto dialog = open();
    EXPECT_EQ(dialog->model().rowCount(), 4);
    dialog->deFromField()->btnClear()->click();
    EXPECT_TRUE(dialog->deFromField()->isCleared());
    refresh(*dialog);
    EXPECT_EQ(dialog->model().rowCount(), 5); // the row of 40 days ago too
    dialog->deToField()->btnClear()->click();
    refresh(*dialog);
    EXPECT_EQ(dialog->model().rowCount(), 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    dialog->reject();
}

// Calls the delegate's steps one by one, as the view would: create the editor, fill it from the
// cell, change it, write it back. The model then has to return the very time that was set.
TEST_F(ValuesDialog, TimeCellIsEditedWithACalendarWithWeekNumbers)
{
    auto dialog = open();
    QTableView *grid = dialog->grid();
    const QModelIndex cell = grid->model()->index(0, TValuesModel::TimeColumn);
    QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(cell);
    QStyleOptionViewItem option;
    // The viewport is the parent but the pointer owns the editor. Being declared after the dialog,
    // the editor is destroyed first and has left its parent by the time the dialog goes.
    std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), option, cell));
    auto *when = qobject_cast<QDateTimeEdit *>(editor.get());
    ASSERT_NE(when, nullptr);
    EXPECT_TRUE(when->calendarPopup());
    EXPECT_EQ(when->calendarWidget()->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    delegate->setEditorData(when, cell);
    EXPECT_EQ(when->dateTime(), cell.data(Qt::EditRole).toDateTime());
    // 90 seconds turn 06:00:00 into 06:01:30, so both the minutes and the seconds have to survive
    // the way back into the model.
    const QDateTime corrected = when->dateTime().addSecs(90);
    when->setDateTime(corrected);
    delegate->setModelData(when, grid->model(), cell);
    EXPECT_EQ(cell.data(Qt::EditRole).toDateTime(), corrected);
    dialog->reject();
}
