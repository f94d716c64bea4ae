#include "database_behind_proxy.h"
#include "desktop/core/options/logging_model.h"
#include "desktop/core/options/logging_sensor_model.h"
#include "desktop/core/options/options_editor.h"
#include "desktop/core/options/values_model.h"
#include "log_rows.h"
#include "lost_answer.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace desktop;
using testing_support::at;

// A write counts as stored only when the database changed the row meant, as the user last saw
// it. Each case runs through a proxy that drops the link or swallows a commit's answer, a
// second attachment plays the other user, and every row is read back from the database.
namespace {

class RowEdits : public ::testing::Test, protected testing_support::LogRows
{
protected:
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        addValue(1, at(3, 10, 8), 7.0, "acht");
    }
    // Committed by the other user.
    void other(const QString &sql, const QVariantList &params = {})
    {
        fb::Database database = fixture.connectAgain();
        fb::Transaction tr = database.begin();
        tr.execute(sql, params);
        tr.commit();
    }
    QVariant committed(const QString &sql, const QVariantList &params = {})
    {
        fb::Database database = fixture.connectAgain();
        fb::Transaction tr = database.begin();
        return tr.queryValue(sql, params);
    }
    int values(const QString &where)
    {
        return committed("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE " + where).toInt();
    }
    static void set(TRowEditModel &model, int row, int column, const QVariant &value)
    {
        ASSERT_TRUE(model.setData(model.index(row, column), value)) << column;
    }
    static constexpr int input1 = TValuesModel::FirstInputColumn;
    static constexpr int text1 = TValuesModel::FirstTextColumn;

    testing_support::DatabaseBehindProxy server{fixture};
};

} // namespace

// Another program stored a value at 09:00:00.1234: the dialog finds the row by its exact time,
// for an edit and for a deletion.
TEST_F(RowEdits, ARowStoredWithTenThousandthsIsEditedAndDeleted)
{
    other("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1) VALUES "
          "(1, CAST('2026-03-10 09:00:00.1234' AS TIMESTAMP), 1)");
    const QString row = "DATUM_ZEIT = CAST('2026-03-10 09:00:00.1234' AS TIMESTAMP)";
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "delete" : "edit");
        TValuesModel model(server.database);
        ASSERT_EQ(model.load(1, at(3, 10, 9), at(3, 10, 10)), TValuesModel::LoadResult::Loaded);
        ASSERT_EQ(model.rowCount(), 1);
        // Shown and edited to the ms; putting back what is shown changes nothing.
        const QVariant shown = model.index(0, TValuesModel::TimeColumn).data(Qt::EditRole);
        EXPECT_EQ(shown.typeId(), QMetaType::QDateTime);
        set(model, 0, TValuesModel::TimeColumn, shown);
        EXPECT_FALSE(model.isPending(0));
        if (remove) {
            ASSERT_EQ(model.removeRows({0}), "");
        } else {
            set(model, 0, input1, 2.5);
        }
        EXPECT_EQ(model.commit(), "");
        EXPECT_EQ(values(row), remove ? 0 : 1);
        EXPECT_EQ(values(row + " AND INPUT1 = 2.5"), remove ? 0 : 1);
    }
}

// The row is no longer under its key (another user removed it, or changed its time): neither
// the edit nor the deletion is reported stored, the box names the row, nothing is written.
TEST_F(RowEdits, AWriteThatFindsNoRowIsNotStored)
{
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "delete" : "edit");
        TValuesModel model(server.database);
        ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
        other("UPDATE KURVENAUFZEICHNUNG SET DATUM_ZEIT = ?", {at(3, 10, 8, 0, 1)});
        QString text;
        if (remove) {
            text = model.removeRows({0});
        } else {
            set(model, 0, input1, 2.5);
            text = model.commit();
            EXPECT_TRUE(model.isRefused(0));
        }
        EXPECT_TRUE(text.contains("10.03.26 08:00:00") || text.contains("08:00:00"))
            << text.toStdString();
        EXPECT_FALSE(text.contains("SQL"));
        EXPECT_TRUE(model.isActive());
        EXPECT_EQ(model.rowCount(), 1);
        model.rollback();
        EXPECT_EQ(values("INPUT1 = 7"), 1);
        EXPECT_EQ(values("1 = 1"), 1);
        other("UPDATE KURVENAUFZEICHNUNG SET DATUM_ZEIT = ?", {at(3, 10, 8)});
    }
}

// A new row changed again before OK, and the answer to OK's commit is lost: the next OK finds
// the row as the user left it and is done; Cancel takes the row out again.
TEST_F(RowEdits, ANewRowChangedAgainSurvivesALostAnswer)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK again" : "Cancel");
        TValuesModel model(server.database);
        ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
        const int row = model.addRow(at(3, 10, 12));
        set(model, row, input1, 5.0);
        ASSERT_EQ(model.storeRow(row), "");
        set(model, row, input1 + 1, 6.0);
        ASSERT_EQ(model.storeRow(row), "");
        QString text;
        testing_support::LoseTheAnswer(server.proxy, [&] { text = model.commit(); });
        EXPECT_TRUE(text.contains("geprüft")) << text.toStdString();
        EXPECT_EQ(values("DATUM_ZEIT = '2026-03-10 12:00:00' AND INPUT2 = 6"), 1);
        server.proxy.up();
        text = ok ? model.commit() : model.rollback();
        EXPECT_EQ(text, "");
        EXPECT_FALSE(model.isActive());
        EXPECT_EQ(values("DATUM_ZEIT = '2026-03-10 12:00:00' AND INPUT1 = 5 AND INPUT2 = 6"),
                  ok ? 1 : 0);
        EXPECT_EQ(values("1 = 1"), ok ? 2 : 1);
        other("DELETE FROM KURVENAUFZEICHNUNG WHERE DATUM_ZEIT = '2026-03-10 12:00:00'");
    }
}

// An unrelated edit and a new row; the link drops and another user stores a row under the new
// row's key. OK stores the edit, keeps the other user's row, names the new row and leaves it in
// the grid as not stored; the next OK does not close as success either.
TEST_F(RowEdits, OneRefusedReplayDoesNotDropTheOthers)
{
    TValuesModel model(server.database);
    ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
    set(model, 0, text1, "geändert");
    ASSERT_EQ(model.storeRow(0), "");
    const int added = model.addRow(at(3, 10, 12));
    set(model, added, input1, 5.0);
    ASSERT_EQ(model.storeRow(added), "");
    server.proxy.down();
    other("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1) VALUES (1, ?, 99)",
          {at(3, 10, 12)});
    server.proxy.up();
    QString text = model.commit();
    EXPECT_TRUE(text.contains("12:00:00")) << text.toStdString();
    EXPECT_FALSE(text.contains("PK_"));
    EXPECT_EQ(values("DATUM_ZEIT = '2026-03-10 08:00:00' AND TEXT1 = 'geändert'"), 1);
    EXPECT_EQ(values("DATUM_ZEIT = '2026-03-10 12:00:00' AND INPUT1 = 99"), 1);
    EXPECT_TRUE(model.isRefused(added));
    EXPECT_TRUE(model.isPending(added));
    EXPECT_EQ(model.value(added, input1).toDouble(), 5.0);
    EXPECT_FALSE(model.isRefused(0));
    text = model.commit();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(model.isActive());
    EXPECT_EQ(values("DATUM_ZEIT = '2026-03-10 12:00:00' AND INPUT1 = 99"), 1);
    EXPECT_EQ(model.rollback(), "");
    EXPECT_EQ(values("TEXT1 = 'geändert'"), 1); // committed by the first OK
}

// The user changes Input 1; the link drops and another user changes Input 5 and Text 2 of the
// row. OK overwrites nothing of theirs and names the row; the user's value stays in the grid.
TEST_F(RowEdits, AReplayMeetingAnotherUsersChangeIsAConflict)
{
    TValuesModel model(server.database);
    ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
    set(model, 0, input1, 1.5);
    ASSERT_EQ(model.storeRow(0), "");
    server.proxy.down();
    other("UPDATE KURVENAUFZEICHNUNG SET INPUT5 = 55, TEXT2 = 'anderer'");
    server.proxy.up();
    const QString text = model.commit();
    EXPECT_TRUE(text.contains("08:00:00")) << text.toStdString();
    EXPECT_EQ(values("INPUT1 = 7 AND INPUT5 = 55 AND TEXT2 = 'anderer'"), 1);
    EXPECT_TRUE(model.isRefused(0));
    EXPECT_EQ(model.value(0, input1).toDouble(), 1.5);
    EXPECT_TRUE(model.isActive());
}

// The answer to OK is lost, and another user changes the row before the user cancels: Cancel
// takes back nothing of theirs and says which row stays.
TEST_F(RowEdits, CancelDoesNotTakeBackOverAnotherUsersChange)
{
    TValuesModel model(server.database);
    ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
    set(model, 0, input1, 1.5);
    ASSERT_EQ(model.storeRow(0), "");
    QString text;
    testing_support::LoseTheAnswer(server.proxy, [&] { text = model.commit(); });
    ASSERT_TRUE(text.contains("geprüft")) << text.toStdString();
    other("UPDATE KURVENAUFZEICHNUNG SET INPUT5 = 55, TEXT2 = 'anderer'");
    server.proxy.up();
    text = model.rollback();
    EXPECT_TRUE(text.contains("08:00:00")) << text.toStdString();
    EXPECT_EQ(values("INPUT1 = 1.5 AND INPUT5 = 55 AND TEXT2 = 'anderer'"), 1);
}

// A deletion tried while the database is away is kept, and the next OK makes it.
TEST_F(RowEdits, ADeletionWhileTheLinkIsDownIsMadeByTheNextOk)
{
    addValue(1, at(3, 10, 9), 9.0);
    TValuesModel model(server.database);
    ASSERT_EQ(model.load(1, at(3, 10, 0), at(3, 10, 23)), TValuesModel::LoadResult::Loaded);
    server.proxy.down();
    const QString text = model.removeRows({0});
    EXPECT_TRUE(text.contains("bleiben")) << text.toStdString();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.commit().isEmpty());
    server.proxy.up();
    EXPECT_EQ(model.commit(), "");
    EXPECT_EQ(values("DATUM_ZEIT = '2026-03-10 08:00:00'"), 0);
    EXPECT_EQ(values("DATUM_ZEIT = '2026-03-10 09:00:00'"), 1);
}

// The same for a row of the message log.
TEST_F(RowEdits, ALogDeletionWhileTheLinkIsDownIsMadeByTheNextOk)
{
    addLogging(1, at(3, 10, 8), "eins");
    addLogging(2, at(3, 10, 9), "zwei");
    TLoggingModel model(server.database);
    ASSERT_EQ(model.open(at(3, 10, 0), at(3, 10, 23)), "");
    ASSERT_EQ(model.rowCount(), 2);
    server.proxy.down();
    const DeleteRowsResult deleted = model.deleteRows({0});
    EXPECT_TRUE(deleted.error.contains("bleiben")) << deleted.error.toStdString();
    EXPECT_EQ(model.rowCount(), 1);
    server.proxy.up();
    const SessionResult result = model.commit();
    EXPECT_TRUE(result.stored()) << result.userText().toStdString();
    EXPECT_EQ(count("LOGGING"), 1);
    EXPECT_EQ(committed("SELECT ID FROM LOGGING").toInt(), 1); // newest first: ID 2 went
}

// Log rows stored by another program with 1/10000 s digits: a deletion finds the row by its
// exact time, and Cancel after a lost answer puts it back with the same digits.
TEST_F(RowEdits, ALogRowStoredWithTenThousandthsIsDeletedAndPutBackWhole)
{
    struct Case
    {
        const char *name;
        const char *insert;
        const char *where;
        std::function<std::unique_ptr<TEventLogModel>()> model;
    };
    const QDateTime now = at(3, 12, 0);
    const Case cases[] = {
        {"sensor log",
         "INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT, GEHT) VALUES (1, 2, 5, "
         "CAST('2026-03-10 09:00:00.1234' AS TIMESTAMP), "
         "CAST('2026-03-10 10:00:00.5678' AS TIMESTAMP))",
         "LOGGING_SENSOR WHERE KOMMT = CAST('2026-03-10 09:00:00.1234' AS TIMESTAMP) "
         "AND GEHT = CAST('2026-03-10 10:00:00.5678' AS TIMESTAMP)",
         [&] {
             return std::make_unique<TLoggingSensorModel>(server.database, [now] { return now; });
         }},
        {"message log",
         "INSERT INTO LOGGING (ID, COMPUTER, DATUM_ZEIT, MELDUNG) VALUES "
         "(7, 'PC2', CAST('2026-03-10 09:00:00.1234' AS TIMESTAMP), 'fein')",
         "LOGGING WHERE ID = 7 AND DATUM_ZEIT = CAST('2026-03-10 09:00:00.1234' AS TIMESTAMP)",
         [&] {
             return std::make_unique<TLoggingModel>(server.database);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        other(c.insert);
        const QString rows = QStringLiteral("SELECT COUNT(*) FROM ") + c.where;
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(cancel ? "Cancel after a lost answer" : "OK");
            std::unique_ptr<TEventLogModel> model = c.model();
            ASSERT_EQ(model->open(at(3, 10, 0), at(3, 10, 23)), "");
            ASSERT_EQ(model->rowCount(), 1);
            const DeleteRowsResult deleted = model->deleteRows({0});
            EXPECT_TRUE(deleted.ok()) << deleted.error.toStdString();
            EXPECT_EQ(deleted.deleted, 1);
            SessionResult result;
            if (cancel) {
                testing_support::LoseTheAnswer(server.proxy, [&] { result = model->commit(); });
                EXPECT_EQ(committed(rows).toInt(), 0);
                server.proxy.up();
                result = model->rollback();
                EXPECT_EQ(result.state, WorkState::Discarded) << result.userText().toStdString();
            } else {
                result = model->commit();
                EXPECT_TRUE(result.stored()) << result.userText().toStdString();
            }
            EXPECT_EQ(committed(rows).toInt(), cancel ? 1 : 0);
        }
    }
}

namespace {

class OptionsRows : public RowEdits
{
protected:
    std::unique_ptr<TOptionsEditor> open()
    {
        return std::make_unique<TOptionsEditor>(server.database,
                                                SecretBox(QByteArray(SecretBox::keySize, 'k')));
    }
    // Every option row stored, so that an OK writes only what a test changed.
    void storeOptions()
    {
        auto editor = open();
        ASSERT_EQ(editor->save(editor->readOptions({}).form), "");
    }
};

} // namespace

// The options dialog's inputs: the user renames input 1; the link drops and another user
// changes its unit and high alarm. OK keeps theirs and names the input.
TEST_F(OptionsRows, AnInputChangedByAnotherUserMeanwhileIsAConflict)
{
    auto editor = open();
    const TOptionsForm form = editor->readOptions({}).form;
    TInputsModel &inputs = editor->inputs();
    ASSERT_GT(inputs.rowCount(), 0);
    const int input = inputs.value(0, TInputsModel::InputColumn).toInt();
    set(inputs, 0, TInputsModel::NameColumn, "Temperatur");
    ASSERT_EQ(inputs.storeRow(0), "");
    server.proxy.down();
    other("UPDATE VERIDANE_EINSTELLUNGEN SET MASSEINHEIT = 'K', ALARM_HL = 40 WHERE "
          "VERIDANE_ID = 1 AND EINGANG_ID = ?",
          {input});
    server.proxy.up();
    const QString text = editor->save(form);
    EXPECT_TRUE(text.contains(QStringLiteral("Aquarium, Eingang %1").arg(input)))
        << text.toStdString();
    EXPECT_TRUE(inputs.isRefused(0));
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 AND "
                        "EINGANG_ID = ? AND MASSEINHEIT = 'K' AND ALARM_HL = 40 AND "
                        "BEZEICHNUNG IS DISTINCT FROM 'Temperatur'",
                        {input})
                  .toInt(),
              1);
}

// The user changes the mail receiver; OK meets a lost link and keeps it. Another user changes
// the same option row meanwhile; the next OK keeps theirs and names the option.
TEST_F(OptionsRows, AnOptionChangedByAnotherUserDuringALostLinkIsAConflict)
{
    storeOptions();
    const int receiver = int(db::OptionId::EmailReceiver);
    auto editor = open();
    TOptionsForm form = editor->readOptions({}).form;
    form.receiver = "ich@example.org";
    form.smtpServer = "mail.example.org";
    server.proxy.down();
    QString text = editor->save(form);
    EXPECT_TRUE(text.contains("bleiben")) << text.toStdString();
    other("UPDATE PROGRAMM_PROPERTY SET PROPERTY_VALUE = 'anderer@example.org' WHERE ID = ?",
          {receiver});
    server.proxy.up();
    text = editor->save(form);
    EXPECT_TRUE(text.contains(QStringLiteral("Einstellung %1").arg(receiver)))
        << text.toStdString();
    EXPECT_TRUE(editor->isActive());
    const QString stored = "SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = ?";
    EXPECT_EQ(committed(stored, {receiver}).toString(), "anderer@example.org");
    // The other option of the OK is stored all the same.
    EXPECT_EQ(committed(stored, {int(db::OptionId::EmailSMTP)}).toString(), "mail.example.org");
}

// A new device renamed before OK, and OK's answer is lost: the next OK is done, Cancel takes
// the device out again.
TEST_F(OptionsRows, ANewDeviceRenamedBeforeOkSurvivesALostAnswer)
{
    storeOptions();
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK again" : "Cancel");
        auto editor = open();
        const TOptionsForm form = editor->readOptions({}).form;
        TDevicesModel &devices = editor->devices();
        const int row = devices.addDevice();
        set(devices, row, TDevicesModel::NameColumn, "Pool");
        ASSERT_EQ(devices.storeRow(row), "");
        set(devices, row, TDevicesModel::NameColumn, "Pool 2");
        ASSERT_EQ(devices.storeRow(row), "");
        QString text;
        testing_support::LoseTheAnswer(server.proxy, [&] { text = editor->save(form); });
        EXPECT_TRUE(text.contains("geprüft")) << text.toStdString();
        server.proxy.up();
        text = ok ? editor->save(form) : editor->cancel();
        EXPECT_EQ(text, "");
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE WHERE BEZEICHNUNG = 'Pool 2'").toInt(),
                  ok ? 1 : 0);
        EXPECT_EQ(count("VERIDANE"), ok ? 2 : 1);
        other("DELETE FROM VERIDANE WHERE VERIDANE_ID > 1");
    }
}

// A text longer than its column never reaches the database: the grid refuses it, and what the
// column holds is taken.
TEST_F(OptionsRows, ATextLongerThanItsColumnIsRefusedByTheGrid)
{
    auto editor = open();
    TDevicesModel &devices = editor->devices();
    const QModelIndex address = devices.index(0, TDevicesModel::AddressColumn);
    EXPECT_FALSE(devices.setData(address, QString(27, 'a')));
    EXPECT_FALSE(devices.isPending(0));
    set(devices, 0, TDevicesModel::AddressColumn, QString(20, 'a'));
    EXPECT_EQ(devices.storeRow(0), "");
    EXPECT_EQ(editor->save(editor->readOptions({}).form), "");
    EXPECT_EQ(committed("SELECT IP_ADRESSE FROM VERIDANE").toString(), QString(20, 'a'));
}
