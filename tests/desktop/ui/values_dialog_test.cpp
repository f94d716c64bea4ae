#include "desktop/core/options/log_rows.h"
#include "desktop/core/options/values_model.h"
#include "desktop/ui/values_dialog.h"
#include "recording_dialogs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

class ValuesDialog : public ::testing::Test, protected testing_support::LogRows
{
protected:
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
    void addValue(int device, const QDateTime &when, double value)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, TEXT1) "
                   "VALUES (?, ?, ?, '@Notiz')",
                   {device, when, value});
        tr.commit();
    }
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
    int committedCount()
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.queryValue("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG").toInt();
    }

    desktop_testing::RecordingDialogs dialogs;
    QList<QUrl> opened;
};

} // namespace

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

TEST_F(ValuesDialog, DeleteAndEditCommitOnOkAndRollBackOnClose)
{
    for (const bool ok : {false, true}) {
        auto dialog = open();
        dialog->show();
        dialog->grid()->selectRow(0);
        dialog->btnDelete()->click();
        EXPECT_EQ(dialog->model().rowCount(), 3);
        dialog->btnNew()->click();
        EXPECT_EQ(dialog->model().rowCount(), 4);
        if (ok)
            dialog->btnOK()->click();
        else
            dialog->close();
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
        EXPECT_EQ(committedCount(), 6) << ok; // one deleted and one added, or nothing
        EXPECT_FALSE(dialog->model().isActive());
    }
}

TEST_F(ValuesDialog, RowLimitRefusesTheRefreshAndLaterChoicesLoadAgain)
{
    auto dialog = open(4);
    EXPECT_EQ(dialog->model().rowCount(), 4); // exactly the limit
    dialog->deFrom()->setDateTime(QDate::currentDate().addDays(-60).startOfDay());
    dialog->btnRefresh()->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().startsWith("Wählen sie einen anderen Datumsbereich aus."));
    EXPECT_EQ(dialog->model().rowCount(), 0);
    dialog->devices()->setCurrentIndex(1); // another device: loaded within the limit
    EXPECT_EQ(dialog->model().rowCount(), 1);
    dialog->reject();
}

TEST_F(ValuesDialog, ExportWritesTheSelectedRowsThenOpensTheFile)
{
    QTemporaryDir dir;
    auto dialog = open();
    dialog->grid()->clearSelection();
    dialog->grid()->selectionModel()->select(
        dialog->grid()->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog->grid()->selectionModel()->select(
        dialog->grid()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialogs.fileToSave = dir.filePath("Veridanewerte.csv");
    dialog->btnExport()->click();
    EXPECT_EQ(dialogs.saveTitles, QStringList{"Datei speichern..."});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toLocalFile(), dialogs.fileToSave);
    QFile file(dialogs.fileToSave);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count("\r\n"), 3);
    EXPECT_EQ(text.count("\"'@Notiz\""), 2);

    // A failed export opens nothing.
    dialogs.fileToSave = dir.filePath("missing/folder/x.xlsx");
    dialog->btnExport()->click();
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().startsWith("Achtung! Die Daten konnten nicht exportiert"));
    dialog->reject();
}
