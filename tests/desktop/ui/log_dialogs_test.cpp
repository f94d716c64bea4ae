/*
 * Tests the two log viewers, for the program and for the sensors, from their date range and grid
 * to the storing of deletions. A deletion is confirmed by a question, disappears from the grid at
 * once, and reaches other connections only with OK; Cancel takes it back. LogDialogs fills the
 * tables with rows dated relative to today, and LogViewerOutage adds a connection through a proxy
 * that can be cut while a deletion is pending. The outage tests repeat the same steps for both
 * viewers listed in logViewers() and write the deleted row back between passes.
 */
#include "database_behind_proxy.h"
#include "desktop/core/options/event_log_model.h"
#include "desktop/core/options/log_rows.h"
#include "desktop/ui/date_time_field.h"
#include "desktop/ui/log_dialogs.h"
#include "lost_ok_answer.h"
#include "recording_dialogs.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace desktop;

namespace {

// Times are built on the current date, so the rows keep their distance from the default ranges of
// the viewers, which also count from today.
QDateTime today(int hour, int minute = 0)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}

class LogDialogs : public ::testing::Test, protected testing_support::LogRows
{
protected:
    // The rows lie on both sides of the default ranges. The program log goes back one month and
    // leaves out "old", so it shows 2 of 3 rows; the sensor log goes back seven days and shows 1
    // of 2 events.
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        const QDate date = QDate::currentDate();
        addLogging(1, QDateTime(date.addMonths(-2), QTime(12, 0)), "old");
        addLogging(2, QDateTime(date.addDays(-3), QTime(12, 0)), "recent");
        addLogging(3, today(0, 1), "today");
        // Starts ten days ago and ends today at 00:00. The default range of seven days still
        // leaves it out, so the start of an event decides, not its end.
        addSensorEvent(1, 2, 1, QDateTime(date.addDays(-10), QTime(8, 0)), today(0, 0));
        // Lasts from 00:10 to 00:20, which the sensor log shows as "Offline" with the duration "0
        // d, 00:10:00".
        addSensorEvent(1, 0, 0, today(0, 10), today(0, 20));
    }
    // Clears the old selection, then adds whole rows one by one, so rows that are not neighbours
    // can be selected together. The current index stays where it was.
    static void selectRows(QTableView *grid, const QList<int> &rows)
    {
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    desktop_testing::RecordingDialogs dialogs;
};

// Both viewers: how to open one, its table, and the table's rows by their key as another
// attachment sees them.
struct LogViewerCase
{
    const char *name;
    std::function<std::unique_ptr<TLogDialog>(fb::Database &, TUserDialogs &)> open;
    // Has to sort the oldest row first. The grid shows the newest first, so the row deleted there
    // is the last one in this list, and the tests rely on that with removeLast().
    QString keys; // a query of the committed rows, one text per row
    // Writes again the row the grid shows first, once a test deleted it.
    std::function<void(testing_support::LogRows &)> putBack;
};

const QList<LogViewerCase> &logViewers()
{
    static const QList<LogViewerCase> cases{
        {"program log",
         [](fb::Database &db, TUserDialogs &d) { return std::make_unique<TdlgLogging>(db, d); },
         "SELECT MELDUNG FROM LOGGING ORDER BY ID",
         [](testing_support::LogRows &rows) {
             // Has to repeat the values from SetUp(), so that the next pass starts from the same
             // rows.
             rows.addLogging(3, today(0, 1), "today");
         }},
        {"sensor log",
         [](fb::Database &db, TUserDialogs &d) {
             return std::make_unique<TdlgLogging_Sensor>(db, d);
         },
         "SELECT EINGANG_ID || '/' || TYP FROM LOGGING_SENSOR ORDER BY KOMMT",
         [](testing_support::LogRows &rows) {
             rows.addSensorEvent(1, 0, 0, today(0, 10), today(0, 20));
         }},
    };
    return cases;
}

// A log viewer over a link that can be taken away, its first row deleted through the grid.
class LogViewerOutage : public LogDialogs
{
protected:
    // Reads over a separate connection that does not pass through the proxy, so it works while the
    // proxy is down and sees only what has been committed.
    QStringList storedRows(const LogViewerCase &viewer)
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        QStringList rows;
        for (const fb::Row &row : tr.query(viewer.keys))
            rows << row[0].toString();
        return rows;
    }
    // Leaves the dialog open with one deletion pending and not yet stored. The clicks are real
    // mouse events, so the dialog has to be shown first for the row to have a place on the screen.
    std::unique_ptr<TLogDialog> openAndDeleteTheFirstRow(const LogViewerCase &viewer)
    {
        std::unique_ptr<TLogDialog> dialog = viewer.open(server.database, dialogs);
        dialog->show();
        const int rows = dialog->grid()->model()->rowCount();
        const QRect first = dialog->grid()->visualRect(dialog->grid()->model()->index(0, 0));
        QTest::mouseClick(dialog->grid()->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseClick(dialog->btnDelete(), Qt::LeftButton);
        EXPECT_EQ(dialog->grid()->model()->rowCount(), rows - 1);
        return dialog;
    }

    // As a member of the derived class it is destroyed before the fixture it was built from.
    testing_support::DatabaseBehindProxy server{fixture};
};

} // namespace

// OK while the database is away keeps the deletion and says so once; once it is back, OK
// stores exactly the deletion.
TEST_F(LogViewerOutage, OkAfterTheDatabaseCameBackStoresTheDeletion)
{
    for (const LogViewerCase &viewer : logViewers()) {
        SCOPED_TRACE(viewer.name);
        const QStringList before = storedRows(viewer);
        auto dialog = openAndDeleteTheFirstRow(viewer);
        // Cut after the deletion and before OK, so the failure hits the storing and not the
        // deleting in the grid.
        server.proxy.down();
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors.first().contains("erhalten"))
            << dialogs.errors.first().toStdString();
        EXPECT_FALSE(dialogs.errors.first().contains("error"));
        EXPECT_TRUE(dialog->isVisible());
        // Nothing may have changed in the database, and the dialog is still open, so the same OK
        // can be repeated below.
        EXPECT_EQ(storedRows(viewer), before);

        server.proxy.up();
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // Still the one error from the first click: the second OK must succeed without another
        // message.
        EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join('\n').toStdString();
        QStringList expected = before;
        expected.removeLast(); // the newest row, first in the grid
        EXPECT_EQ(storedRows(viewer), expected);
        // The recorder is shared by both passes; without this the next viewer would find two
        // errors where exactly one is expected.
        dialogs.errors.clear();
        viewer.putBack(*this);
    }
}

// "Aktualisieren" after the database came back works at once, and so does a deletion.
TEST_F(LogViewerOutage, RefreshWorksAtOnceAfterTheDatabaseCameBack)
{
    for (const LogViewerCase &viewer : logViewers()) {
        SCOPED_TRACE(viewer.name);
        std::unique_ptr<TLogDialog> dialog = viewer.open(server.database, dialogs);
        dialog->show();
        const int rows = dialog->grid()->model()->rowCount();
        // Going down and straight up again breaks the connection the dialog holds while the
        // database can already be reached, so the refresh has to cope with a dead link.
        server.proxy.down();
        server.proxy.up();
        QTest::mouseClick(dialog->btnRefresh(), Qt::LeftButton);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
        EXPECT_EQ(dialog->grid()->model()->rowCount(), rows);
        // Leaving the dialog must not bring up a late message about the lost connection either.
        QTest::mouseClick(dialog->btnCancel(), Qt::LeftButton);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    }
}

// The server deleted the rows but the answer to OK never came: the dialog says it will find
// out. OK again closes without deleting twice or reporting a failure; Cancel instead puts the
// rows back as they were.
TEST_F(LogViewerOutage, LostAnswerToOkIsResolvedOnTheNextClick)
{
    for (const LogViewerCase &viewer : logViewers()) {
        // Two viewers with two ways to go on make four passes, each with a new dialog and a new
        // deletion.
        for (const bool okAgain : {true, false}) {
            SCOPED_TRACE(std::string(viewer.name) + (okAgain ? ", OK again" : ", Cancel"));
            dialogs.errors.clear();
            const QStringList before = storedRows(viewer);
            auto dialog = openAndDeleteTheFirstRow(viewer);
            // The deletion is carried out on the server, but the dialog does not learn of it. The
            // one error counted further down is reported during this step.
            desktop_testing::ClickOkAndLoseTheAnswer(server.proxy, *dialog, dialog->btnOK(),
                                                     dialogs);
            QStringList deleted = before;
            deleted.removeLast();
            EXPECT_EQ(storedRows(viewer), deleted); // done on the server all the same

            server.proxy.up();
            QTest::mouseClick(okAgain ? dialog->btnOK() : dialog->btnCancel(), Qt::LeftButton);
            EXPECT_EQ(dialog->result(), okAgain ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join('\n').toStdString();
            // For the program log, before has 3 rows and deleted has 2. OK again must leave the 2
            // rows, while Cancel must bring back the third although the server had already deleted
            // it.
            EXPECT_EQ(storedRows(viewer), okAgain ? deleted : before);
            // After Cancel the row is back already, and writing it again would put it in twice.
            if (okAgain)
                viewer.putBack(*this);
        }
    }
}

TEST_F(LogDialogs, ProgramLogShowsTheLastMonthAndCommitsDeletionsOnOk)
{
    TdlgLogging dialog(fixture.database(), dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Programmlogging");
    EXPECT_EQ(dialog.deFrom()->dateTime(), QDate::currentDate().addMonths(-1).startOfDay());
    EXPECT_EQ(dialog.deTo()->dateTime().time(), QTime(23, 59, 59));
    // "old" is two months old and lies before the start of the range, which leaves "today" in row
    // 0 and "recent" in row 1.
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 2);
    EXPECT_EQ(dialog.grid()->model()->index(0, 2).data().toString(), "today");
    EXPECT_EQ(dialog.grid()->currentIndex().row(), 0);

    selectRows(dialog.grid(), {1});
    dialog.btnDelete()->click();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 1);
    // The grid is down to one row, but the table keeps its 3 until OK; afterwards it has 2, as
    // "old" was never shown and stays.
    EXPECT_EQ(count("LOGGING"), 3);
    dialog.btnOK()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(count("LOGGING"), 2);
}

// Under each grid the information panel tells the focused row and the rows shown.
TEST_F(LogDialogs, InformationPanelFollowsTheFocusAndTheRows)
{
    // A missing or hidden label gives a text of its own, so a failure tells that the panel was
    // absent. The dialog has to be shown before asking, since a label in a hidden dialog is not
    // visible.
    const auto panel = [](QDialog &dialog) {
        const auto *label = dialog.findChild<QLabel *>("laRecord");
        return label && label->isVisible() ? label->text() : QStringLiteral("(no panel)");
    };
    TdlgLogging_Sensor sensors(fixture.database(), dialogs);
    sensors.show();
    EXPECT_EQ(panel(sensors), "Datensatz 1 von 1");

    TdlgLogging dialog(fixture.database(), dialogs);
    dialog.show();
    EXPECT_EQ(panel(dialog), "Datensatz 1 von 2");
    dialog.grid()->setFocus();
    // The focus moves from the first to the second row, which is "recent"; the delete button then
    // takes this row without a further click.
    QTest::keyClick(dialog.grid(), Qt::Key_Down);
    EXPECT_EQ(panel(dialog), "Datensatz 2 von 2");
    dialog.btnDelete()->click();
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 1);
    // Whether the grid has a current row after the deletion is left open: the panel must say 1
    // when there is one and 0 when there is none.
    EXPECT_EQ(
        panel(dialog),
        QStringLiteral("Datensatz %1 von 1").arg(dialog.grid()->currentIndex().isValid() ? 1 : 0));
    // A date change empties the grid until "Aktualisieren".
    dialog.deFrom()->setDateTime(QDate::currentDate().addMonths(-3).startOfDay());
    EXPECT_EQ(panel(dialog), "Datensatz 0 von 0");
    // The range now ends today at 00:00. "today" is stamped 00:01 and falls outside, and "recent"
    // was deleted above, so a single row is left.
    dialog.deTo()->setDateTime(today(0, 0));
    dialog.btnRefresh()->click(); // only "old" now
    EXPECT_EQ(panel(dialog), "Datensatz 1 von 1");
    dialog.reject();
    sensors.reject();
}

TEST_F(LogDialogs, CancelAndTheCloseButtonUndoDeletions)
{
    // The second pass also depends on the first: it finds two rows to select only if the first
    // pass really undid its deletion.
    for (const bool viaCloseButton : {false, true}) {
        TdlgLogging dialog(fixture.database(), dialogs);
        dialog.show();
        selectRows(dialog.grid(), {0, 1});
        dialog.btnDelete()->click();
        EXPECT_EQ(dialog.grid()->model()->rowCount(), 0);
        if (viaCloseButton)
            dialog.close();
        else
            dialog.btnCancel()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Leaving the dialog must also close the model and not just hide the window.
        EXPECT_FALSE(dialog.model()->isActive());
        EXPECT_EQ(count("LOGGING"), 3) << viaCloseButton;
    }
}

TEST_F(LogDialogs, DeletionAnsweredNoKeepsTheRows)
{
    // The recorder now answers the question with No, so the delete button must have no effect.
    dialogs.answerYes = false;
    TdlgLogging dialog(fixture.database(), dialogs);
    selectRows(dialog.grid(), {0});
    dialog.btnDelete()->click();
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 2);
}

TEST_F(LogDialogs, ProgramLogDateChangeEmptiesUntilRefresh)
{
    TdlgLogging dialog(fixture.database(), dialogs);
    // In the program log a new end date alone empties the grid, unlike in the sensor log, which
    // keeps its rows in that case.
    dialog.deTo()->setDateTime(today(0, 0));
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 0);
    dialog.deFrom()->setDateTime(QDate::currentDate().addMonths(-3).startOfDay());
    dialog.btnRefresh()->click();
    // The start three months back lets "old" in as well, and with the newest row first "recent"
    // comes before it.
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 2); // "today" lies after the new end
    EXPECT_EQ(dialog.grid()->model()->index(0, 2).data().toString(), "recent");
}

TEST_F(LogDialogs, SensorLogKeepsRowsWhenOnlyTheEndChanges)
{
    TdlgLogging_Sensor dialog(fixture.database(), dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Logging Sensoren");
    EXPECT_EQ(dialog.deFrom()->dateTime(), QDate::currentDate().addDays(-7).startOfDay());
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 1);
    EXPECT_EQ(dialog.grid()->model()->index(0, 1).data().toString(), "Offline");
    EXPECT_EQ(dialog.grid()->model()->index(0, 5).data().toString(), "0 d, 00:10:00");

    // The end moves to 00:05, before the event shown, which starts at 00:10. It stays in the grid
    // all the same until the start date changes too.
    dialog.deTo()->setDateTime(today(0, 5));
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 1); // shown until "Aktualisieren"
    dialog.deFrom()->setDateTime(QDate::currentDate().addDays(-30).startOfDay());
    EXPECT_EQ(dialog.grid()->model()->rowCount(), 0);
    dialog.btnRefresh()->click();
    // Again one row, but another one: the range from 30 days ago to 00:05 today takes in the event
    // of ten days ago and leaves out the one from 00:10.
    ASSERT_EQ(dialog.grid()->model()->rowCount(), 1);
    EXPECT_EQ(dialog.grid()->model()->index(0, 1).data().toString(), "Eingang 2, Sensor 2");

    dialog.grid()->setCurrentIndex(dialog.grid()->model()->index(0, 0));
    dialog.btnDelete()->click(); // nothing selected: the focused row
    dialog.btnOK()->click();
    // One of the two events is gone, the focused one; the other lay outside the range and is
    // untouched.
    EXPECT_EQ(count("LOGGING_SENSOR"), 1);
}

TEST_F(LogDialogs, ConnectionErrorIsShown)
{
    fb::ConnectionParams params = fixture.params();
    // The changed name makes the connection fail, so the function must report one error and return
    // as if cancelled.
    params.database += QStringLiteral(".missing");
    EXPECT_EQ(ShowLoggingDialog(nullptr, params, dialogs), QDialog::Rejected);
    EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(LogDialogs, ClearedVonShowsEveryEarlierRowAfterRefresh)
{
    TdlgLogging logging(fixture.database(), dialogs);
    ASSERT_EQ(logging.grid()->model()->rowCount(), 2);
    // A cleared start means no lower limit, so the refresh brings all 3 rows, with the oldest in
    // the last place.
    logging.deFromField()->btnClear()->click();
    EXPECT_EQ(logging.grid()->model()->rowCount(), 0); // a date change empties the grid
    logging.btnRefresh()->click();
    EXPECT_EQ(logging.grid()->model()->rowCount(), 3);
    EXPECT_EQ(logging.grid()->model()->index(2, 2).data().toString(), "old");
    logging.reject();

    TdlgLogging_Sensor sensors(fixture.database(), dialogs);
    ASSERT_EQ(sensors.grid()->model()->rowCount(), 1);
    sensors.deFromField()->btnClear()->click();
    sensors.btnRefresh()->click();
    EXPECT_EQ(sensors.grid()->model()->rowCount(), 2);
    sensors.deToField()->btnToday()->click(); // "Bis:" today 00:00 ends before today's event
    sensors.btnRefresh()->click();
    // What remains is the event that started ten days ago; without a lower limit only the end of
    // the range can leave a row out.
    EXPECT_EQ(sensors.grid()->model()->rowCount(), 1);
    sensors.reject();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

// At the opening size every column shows its caption, and every column but the last (which takes
// the rest of the width) its texts whole: the times of "Kommt" and "Geht" are not cut.
TEST_F(LogDialogs, ColumnsShowTheirCaptionsAndTextsWhole)
{
    addSensorEvent(1, 0, 7, today(0, 30), today(0, 40)); // the longest type text
    TdlgLogging programLog(fixture.database(), dialogs);
    TdlgLogging_Sensor sensorLog(fixture.database(), dialogs);
    for (TLogDialog *dialog : std::initializer_list<TLogDialog *>{&programLog, &sensorLog}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        // The column widths are measured as the user first sees them, so the dialog has to be on
        // the screen before they are read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTableView &grid = *dialog->grid();
        // An empty grid has no texts to measure, and the width checks would pass without proving
        // anything.
        ASSERT_GT(grid.model()->rowCount(), 0);
        const QHeaderView &header = *grid.horizontalHeader();
        const int columns = grid.model()->columnCount();
        for (int column = 0; column < columns; ++column) {
            // A hidden column takes no width, so comparing it with its caption would fail for no
            // reason.
            if (grid.isColumnHidden(column))
                continue;
            SCOPED_TRACE(grid.model()->headerData(column, Qt::Horizontal).toString().toStdString());
            EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column));
            // The last column is left out because its texts may be longer than the rest of the
            // width. The cast is needed to call sizeHintForColumn(), which is public in
            // QAbstractItemView but protected in QTableView.
            if (column + 1 < columns)
                EXPECT_GE(header.sectionSize(column),
                          static_cast<const QAbstractItemView &>(grid).sizeHintForColumn(column));
        }
        dialog->reject();
    }
}
