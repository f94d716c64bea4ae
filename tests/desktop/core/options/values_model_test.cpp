/*
 * Exercises the editable table of recorded values against a real database, and the CSV and XLSX
 * exports that read from it. A load fills the model; edits, deletions and new rows then stay
 * within its transaction until commit() or rollback() ends it. Functions that return text report
 * success with an empty string. The exports are checked by reading the files back, with particular
 * care for texts that a spreadsheet would take for a formula.
 */
#include "desktop/core/options/values_export.h"
#include "desktop/core/options/values_model.h"
#include "log_rows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using testing_support::at;

namespace {

// Aquarium gets six hourly rows with values 7.0 to 7.5, and a formula-like text at hour 2; Teich
// gets one row.
class ValuesModel : public ::testing::Test, protected testing_support::LogRows
{
protected:
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        addDevice(2, "Teich");
        for (int hour = 0; hour < 6; ++hour)
            addValue(1, at(3, 10, hour), 7.0 + hour / 10.0, hour == 2 ? "=SUMME(A1)" : "");
        addValue(2, at(3, 10, 1), 20.0, "");
    }
    // Reads through a second connection, which does not see the model's uncommitted changes.
    // Asking over the model's own transaction would show them and prove nothing about commit or
    // rollback.
    QVariant committed(const QString &sql)
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.queryValue(sql);
    }
};

} // namespace

TEST_F(ValuesModel, DevicesAndAnInclusiveRange)
{
    TValuesModel model(fixture.database());
    EXPECT_EQ(model.deviceNames().size(), 2);
    EXPECT_EQ(model.deviceId("Teich"), 2);
    EXPECT_FALSE(model.deviceId("Pool").has_value());
    // Both ends belong to the range: hours 1, 2, 3 and 4 give four rows.
    ASSERT_EQ(model.load(1, at(3, 10, 1), at(3, 10, 4)), TValuesModel::LoadResult::Loaded);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.value(0, TValuesModel::TimeColumn).toDateTime(), at(3, 10, 1));
    // Inputs are displayed in the user's locale with two decimals, so 7.1 appears as 7.10 or 7,10.
    // An input without a value is displayed as empty text.
    EXPECT_EQ(model.index(0, TValuesModel::FirstInputColumn).data().toString(),
              QLocale().toString(7.1, 'f', 2));
    EXPECT_EQ(model.index(0, TValuesModel::FirstInputColumn + 1).data().toString(), "");
    EXPECT_EQ(model.headerData(TValuesModel::FirstTextColumn + 7, Qt::Horizontal), "Text 8");
    // One time column, eight inputs and eight texts; "Text 8" above is therefore the last column,
    // 16.
    EXPECT_EQ(model.columnCount(), 17);
}

TEST_F(ValuesModel, RowLimitAppliesToEveryLoad)
{
    TValuesModel model(fixture.database(), 6);
    EXPECT_EQ(model.load(1, at(3, 1, 0), at(3, 31, 0)), TValuesModel::LoadResult::Loaded);
    EXPECT_EQ(model.rowCount(), 6); // exactly the limit
    // The seventh row goes past the limit of 6. The refused load leaves neither the earlier rows
    // nor a loaded device behind, and the next load works again.
    addValue(1, at(3, 11, 0), 1.0, "");
    EXPECT_EQ(model.load(1, at(3, 1, 0), at(3, 31, 0)), TValuesModel::LoadResult::TooManyRows);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.loadedDevice().has_value());
    EXPECT_EQ(model.load(2, at(3, 1, 0), at(3, 31, 0)), TValuesModel::LoadResult::Loaded);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(ValuesModel, EditDeleteAndAddCommitOrRollBack)
{
    // The rollback pass comes first because it leaves the fixture's rows untouched for the commit
    // pass, which starts from the same six.
    for (const bool ok : {false, true}) {
        TValuesModel model(fixture.database());
        ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
        ASSERT_TRUE(model.setData(model.index(0, TValuesModel::FirstInputColumn + 2), 9.25));
        ASSERT_TRUE(model.setData(model.index(1, TValuesModel::TimeColumn), at(3, 10, 1, 30)));
        ASSERT_EQ(model.removeRows({4, 5}), "");
        // Milliseconds are cut off, not rounded: 07:08:09.987 is kept as 07:08:09.
        const int added = model.addRow(QDateTime(QDate(2026, 3, 10), QTime(7, 8, 9, 987)));
        EXPECT_EQ(model.value(added, TValuesModel::TimeColumn).toDateTime(), at(3, 10, 7, 8, 9));
        if (ok) {
            ASSERT_EQ(model.commit(), "");
        } else {
            EXPECT_EQ(model.rollback(), "");
        }
        EXPECT_FALSE(model.isActive());
        // Six rows less two removed plus one added make five after the commit; after the rollback
        // it is six again.
        EXPECT_EQ(
            committed("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = 1").toInt(),
            ok ? 5 : 6);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE INPUT3 = 9.25").toInt(),
                  ok ? 1 : 0);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE DATUM_ZEIT = "
                            "'2026-03-10 01:30:00'")
                      .toInt(),
                  ok ? 1 : 0);
    }
}

TEST_F(ValuesModel, TwoNewRowsInOneSecondClash)
{
    TValuesModel model(fixture.database());
    ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
    // 08:00:00.100 and 08:00:00.600 both become 08:00:00 and so clash. The refused row stays
    // pending in the model, and moving it on by one second lets it be stored.
    const QDateTime now = at(3, 12, 8, 0, 0).addMSecs(100);
    const int first = model.addRow(now);
    ASSERT_EQ(model.storeRow(first), "");
    const int second = model.addRow(now.addMSecs(500));
    EXPECT_FALSE(model.storeRow(second).isEmpty());
    EXPECT_TRUE(model.isPending(second));
    ASSERT_TRUE(model.setData(model.index(second, TValuesModel::TimeColumn), at(3, 12, 8, 0, 1)));
    EXPECT_EQ(model.storeRow(second), "");
}

TEST_F(ValuesModel, ExportsReadBackWithGuardedTexts)
{
    TValuesModel model(fixture.database());
    ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
    ASSERT_TRUE(
        model.setData(model.index(1, TValuesModel::FirstTextColumn + 1), "Wasser \"klar\"; ok"));
    QTemporaryDir dir;
    const QString csv = dir.filePath("werte.csv");
    const QString xlsx = dir.filePath("werte.xlsx");
    // The edit above is not committed, so finding it in the files shows that the exports take
    // their values from the model. Row 1 holds the quoted text, row 2 the formula-like one.
    ASSERT_EQ(ExportCsv(model, {1, 2}, csv, QLatin1Char(';')), "");
    ASSERT_EQ(ExportXlsx(model, {1, 2}, xlsx), "");

    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // UTF-8 for spreadsheet programs
    // The three bytes of the byte order mark are skipped before the text is decoded.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    ASSERT_EQ(lines.size(), 4); // header, two rows, the last line's end
    EXPECT_TRUE(lines[0].startsWith("\"Datum / Zeit\";\"Input 1\""));
    EXPECT_TRUE(lines[1].startsWith("2026-03-10 01:00:00;" + QLocale().toString(7.1, 'f', 2)));
    // Quotes inside a field are doubled, and the enclosing quotes keep the semicolon in the text
    // from splitting the field.
    EXPECT_TRUE(lines[1].contains(";\"Wasser \"\"klar\"\"; ok\"")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(";\"'=SUMME(A1)\"")) << lines[2].toStdString();

    QProcess python;
    // An independent reader opens the workbook and prints its cells as JSON, with None for empty
    // ones, so the export isn't checked by its own code.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import json, sys, openpyxl\n"
                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                  "print(json.dumps([[None if c.value is None else str(c.value) for c in r] "
                  "for r in ws.iter_rows()]))\n",
                  xlsx});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray sheet = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(sheet.size(), 3);
    EXPECT_EQ(sheet[0].toArray()[0].toString(), "Datum / Zeit");
    EXPECT_EQ(sheet[1].toArray()[0].toString(), "2026-03-10 01:00:00");
    // The workbook holds plain 7.1, where the CSV file has the locale's two-decimal text.
    EXPECT_EQ(sheet[1].toArray()[1].toString(), "7.1");
    EXPECT_EQ(sheet[1].toArray()[10].toString(), "Wasser \"klar\"; ok");
    EXPECT_EQ(sheet[2].toArray()[9].toString(), "'=SUMME(A1)");
    // An input without a value becomes an empty cell, not a zero or an empty text.
    EXPECT_TRUE(sheet[2].toArray()[2].isNull());
}

TEST(GuardedCellText, FormulaStartsAreGuarded)
{
    // Only the very first character decides: =, +, - and @ get an apostrophe in front, while " =x"
    // starts with a blank and stays as it is. Even a plain "-5" is guarded when it is a text.
    for (const auto &[text, guarded] : {std::pair{"=1+2", "'=1+2"},
                                        {"+41 79", "'+41 79"},
                                        {"-5", "'-5"},
                                        {"@SUM(A1)", "'@SUM(A1)"},
                                        {"pH 7", "pH 7"},
                                        {"", ""},
                                        {" =x", " =x"}})
        EXPECT_EQ(GuardedCellText(text), guarded) << text;
}
