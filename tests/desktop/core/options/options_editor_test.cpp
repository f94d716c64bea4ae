/*
 * Tests the editor behind the options dialog on a database. Devices, inputs and options are
 * changed through one TOptionsEditor: storeRow() writes a grid row into the open transaction,
 * save() commits everything together with the form, and cancel() or destroying the editor drops
 * it. committed() looks through a new attachment, so it tells work that is merely stored in the
 * transaction from work that is committed. Further tests cover refused rows, an ID taken by
 * another desktop, and a commit whose answer is lost, where the session has to put the old rows
 * back itself.
 */
#include "database_behind_proxy.h"
#include "desktop/core/options/option_writes.h"
#include "desktop/core/options/options_editor.h"
#include "log_rows.h"
#include "lost_answer.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The key is the same on each call, so one editor can read the credentials another has protected.
SecretBox testBox()
{
    return SecretBox(QByteArray(SecretBox::keySize, 'k'));
}

class OptionsEditor : public ::testing::Test, protected testing_support::LogRows
{
protected:
    std::unique_ptr<TOptionsEditor> open()
    {
        return std::make_unique<TOptionsEditor>(fixture.database(), testBox());
    }
    QVariant committed(const QString &sql)
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.queryValue(sql);
    }
    // ASSERT_TRUE returns from the function it stands in, which must therefore be void. A failure
    // ends set() but not the calling test.
    static void set(TRowEditModel &model, int row, int column, const QVariant &value)
    {
        ASSERT_TRUE(model.setData(model.index(row, column), value)) << column;
    }
};

} // namespace

TEST_F(OptionsEditor, NewDeviceIdsFollowTheLargest)
{
    {
        auto editor = open();
        const int row = editor->devices().addDevice();
        EXPECT_EQ(editor->devices().value(row, TDevicesModel::IdColumn).toInt(), 1);
        EXPECT_EQ(editor->devices().addDevice(), row + 1); // a second unsaved one
        // The first new device is not stored yet but must count towards the largest ID, or both
        // would get 1.
        EXPECT_EQ(editor->devices().value(row + 1, TDevicesModel::IdColumn).toInt(), 2);
    }
    addDevice(1, "A");
    addDevice(2, "B");
    addDevice(7, "C");
    auto editor = open();
    // The first editor went without save(), so its two devices are not among these three.
    ASSERT_EQ(editor->devices().rowCount(), 3);
    const int row = editor->devices().addDevice();
    // One more than the largest ID, 7; the gap from 3 to 6 is not filled. A new device also starts
    // inactive.
    EXPECT_EQ(editor->devices().value(row, TDevicesModel::IdColumn).toInt(), 8);
    EXPECT_FALSE(editor->devices().value(row, TDevicesModel::ActiveColumn).toBool());
}

TEST_F(OptionsEditor, OkStoresDevicesInputsAndOptionsCancelAndCloseDropThem)
{
    addDevice(1, "Aquarium");
    QByteArray picture;
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // OK has to come last: its committed device would break the zero counts, and the ID 2 and
    // input row 8, that the other endings rely on.
    for (const int ending : {1, 2, 0}) { // Cancel, destroyed (close button), OK
        auto editor = open();
        TDevicesModel &devices = editor->devices();
        const int row = devices.addDevice();
        set(devices, row, TDevicesModel::NameColumn, "Teich");
        set(devices, row, TDevicesModel::ActiveColumn, true);
        set(devices, row, TDevicesModel::PortColumn, 4001);
        set(devices, row, TDevicesModel::IntervalColumn, 2);
        devices.setPicture(row, picture);
        ASSERT_EQ(devices.storeRow(row), "");
        // The interval 2 was entered, but storeRow() stores 0 for it and the grid shows the stored
        // value.
        EXPECT_EQ(devices.value(row, TDevicesModel::IntervalColumn).toInt(), 0);

        TInputsModel &inputs = editor->inputs();
        inputs.reload(); // the new device's inputs appear
        // Eight inputs for each of two devices. Rows 0 to 7 belong to "Aquarium", so row 8 is the
        // first input of "Teich", read back below as EINGANG_ID 1.
        ASSERT_EQ(inputs.rowCount(), 16);
        EXPECT_EQ(inputs.value(8, TInputsModel::DeviceColumn).toString(), "Teich");
        set(inputs, 8, TInputsModel::NameColumn, "Temperatur");
        set(inputs, 8, TInputsModel::AlarmHighColumn, 28.5);
        // The shown text has two decimals and the decimal mark of the default locale, so the
        // expected text is formed the same way and not written out.
        EXPECT_EQ(inputs.index(8, TInputsModel::AlarmHighColumn).data().toString(),
                  QLocale().toString(28.5, 'f', 2));

        TOptionsForm form;
        form.password = "Sehr geheim";
        form.monitoringApiKey = "api-key-123";
        if (ending == 0) {
            ASSERT_EQ(editor->save(form), "");
        } else if (ending == 1) {
            editor->cancel();
        }
        // Needed before the table is read: for ending 2 the destructor alone ends the transaction,
        // as neither save() nor cancel() was called.
        editor.reset();

        const int expected = ending == 0 ? 1 : 0;
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE WHERE BEZEICHNUNG = 'Teich'").toInt(),
                  expected)
            << ending;
        // The input rows are created in the editor's transaction and share the fate of their
        // device.
        EXPECT_EQ(
            committed("SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 2").toInt(),
            8 * expected);
        // Storing a device also creates rows here; the test asks just whether there are some, not
        // how many.
        EXPECT_EQ(committed("SELECT COUNT(*) FROM GERAETE_DOSEN_BEZEICHNUNG WHERE VERIDANE_ID = 2")
                          .toInt() > 0,
                  expected == 1);
        // The table was empty, and save() writes all 24 options, also those left at their
        // defaults.
        EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 24 * expected);
        if (ending == 0) {
            EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE "
                                "VERIDANE_ID = 2 AND EINGANG_ID = 1")
                          .toString(),
                      "Temperatur");
            EXPECT_EQ(committed("SELECT ALARM_HL FROM VERIDANE_EINSTELLUNGEN WHERE "
                                "VERIDANE_ID = 2 AND EINGANG_ID = 1")
                          .toDouble(),
                      28.5);
            EXPECT_EQ(
                committed("SELECT UPDATE_INTERVAL FROM VERIDANE WHERE VERIDANE_ID = 2").toInt(), 0);
            EXPECT_EQ(committed("SELECT IMAGE FROM VERIDANE WHERE VERIDANE_ID = 2").toByteArray(),
                      picture);
            // The credentials are never in the table in clear.
            const QString password =
                committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 7").toString();
            const QString key =
                committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 31").toString();
            EXPECT_FALSE(password.contains("geheim"));
            EXPECT_TRUE(SecretBox::isProtected(password));
            EXPECT_FALSE(key.contains("api-key"));
            // A new editor with the same key gets the password back in clear.
            EXPECT_EQ(open()->readOptions({}).form.password, "Sehr geheim");
        }
    }
}

TEST_F(OptionsEditor, StorableIntervals)
{
    // 3 is the smallest interval kept; 1 and 2 become 0.
    for (const auto &[entered, stored] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 3}, {60, 60}})
        EXPECT_EQ(TDevicesModel::StorableInterval(entered), stored) << entered;
}

TEST_F(OptionsEditor, PortOutsideTheColumnIsRefused)
{
    addDevice(1, "Aquarium");
    auto editor = open();
    TDevicesModel &devices = editor->devices();
    // 32767 is the highest port taken and 32768 the first one refused. A refusal shows as false
    // from setData(), before anything is stored.
    EXPECT_FALSE(devices.setData(devices.index(0, TDevicesModel::PortColumn), 32768));
    EXPECT_FALSE(devices.setData(devices.index(0, TDevicesModel::PortColumn), -1));
    EXPECT_TRUE(devices.setData(devices.index(0, TDevicesModel::PortColumn), 32767));
    // The ID of a stored device cannot be edited in the grid.
    EXPECT_FALSE(devices.setData(devices.index(0, TDevicesModel::IdColumn), 5));
}

TEST_F(OptionsEditor, DuplicateNameIsReportedAndTheRowStaysInEdit)
{
    addDevice(1, "Aquarium");
    auto editor = open();
    TDevicesModel &devices = editor->devices();
    const int row = devices.addDevice();
    set(devices, row, TDevicesModel::NameColumn, "Aquarium");
    const QString error = devices.storeRow(row);
    EXPECT_TRUE(error.contains("gibt es in der Datenbank schon")) << error.toStdString();
    // The row keeps its values and stays pending, so giving it another name and calling storeRow()
    // again is enough.
    EXPECT_TRUE(devices.isPending(row));
    set(devices, row, TDevicesModel::NameColumn, "Teich");
    EXPECT_EQ(devices.storeRow(row), "");
    EXPECT_FALSE(devices.isPending(row));
    ASSERT_EQ(editor->save({}), "");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE").toInt(), 2);
}

TEST_F(OptionsEditor, IdTakenByAnotherDesktopIsRetriedWithTheNextOne)
{
    addDevice(1, "Aquarium");
    auto editor = open();
    TDevicesModel &devices = editor->devices();
    // The ID is chosen here, when the row is added, and is 2. It can be taken by someone else
    // before storeRow() runs.
    const int row = devices.addDevice();
    set(devices, row, TDevicesModel::NameColumn, "Teich");
    addDevice(2, "Pool"); // the other desktop was faster
    const QString error = devices.storeRow(row);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(devices.isPending(row));
    // The failed attempt has already moved the row on to 3, past the other desktop's 2. The next
    // storeRow() works without any change by the user.
    EXPECT_EQ(devices.value(row, TDevicesModel::IdColumn).toInt(), 3);
    EXPECT_EQ(devices.storeRow(row), "");
    ASSERT_EQ(editor->save({}), "");
    EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE WHERE VERIDANE_ID = 3").toString(),
              "Teich");
}

TEST_F(OptionsEditor, TooLongOptionCommitsNothing)
{
    addDevice(1, "Aquarium");
    auto editor = open();
    set(editor->devices(), 0, TDevicesModel::ActiveColumn, false);
    TOptionsForm form;
    // One option that does not fit its column must hold back the whole OK, including the device
    // change above.
    form.receiver = QString(256, QLatin1Char('x'));
    EXPECT_FALSE(editor->save(form).isEmpty());
    // A refused save() leaves the transaction open, so the user can correct the form or cancel.
    EXPECT_TRUE(editor->isActive());
    editor->cancel();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 0);
    EXPECT_TRUE(committed("SELECT AKTIV FROM VERIDANE").toBool());
}

// Option rows were written in the transaction; the server committed them but the answer never
// came, and the user cancels: a changed row has its old text again (a protected one its old
// protected form) and a row the dialog added is gone.
TEST_F(OptionsEditor, CancelAfterALostAnswerPutsTheOptionRowsBack)
{
    const db::ProgramOptionsStore store(testBox());
    {
        fb::Transaction tr = fixture.database().begin();
        store.write(tr, db::OptionId::EmailReceiver, "alt@example.org");
        store.write(tr, db::OptionId::EmailPasswort, "Alt!");
        tr.commit();
    }
    // Reads the table through a new attachment each time, as raw text: the password is compared in
    // its protected form.
    const auto rows = [this] {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.query("SELECT ID, PROPERTY_NAME, PROPERTY_VALUE FROM PROGRAMM_PROPERTY "
                        "ORDER BY ID");
    };
    const fb::Rows before = rows();
    ASSERT_EQ(before.size(), 2);
    testing_support::DatabaseBehindProxy server(fixture);
    TEditSession session(server.database);
    const OptionRows stored = session.read(StoredOptions);
    // Two options that already have a row and one, Email_Zeit1, that has none, so the rollback
    // must both restore texts and delete a row.
    const std::pair<db::OptionId, QString> edits[] = {
        {db::OptionId::EmailReceiver, "neu@example.org"},
        {db::OptionId::EmailPasswort, "Neu!"},
        {db::OptionId::Email_Zeit1, "18:30:00"}};
    for (const auto &[id, value] : edits)
        session.execute(
            OptionWrite(OptionRow(store, id, value), stored.value(int(id)), stored.value(int(id))));
    SessionResult result;
    // The commit reaches the server but its answer is swallowed, so the session cannot tell
    // whether it worked.
    testing_support::LoseTheAnswer(server.proxy, [&] { result = session.commit(); });
    ASSERT_TRUE(result.outcomeUnknown);
    EXPECT_EQ(rows().size(), 3); // done on the server all the same

    // The link has to be back first: the rows are already committed, so taking them back needs new
    // statements on the server.
    server.proxy.up();
    result = session.rollback();
    EXPECT_EQ(result.state, WorkState::Discarded) << result.userText().toStdString();
    EXPECT_EQ(rows(), before);
}

// The inputs come into view with the devices stored or activated meanwhile; a row either grid
// refuses is reported and the inputs stay as they are.
TEST_F(OptionsEditor, ShownInputsFollowTheDevicesStoredFirst)
{
    addDevice(1, "Aquarium");
    auto editor = open();
    TDevicesModel &devices = editor->devices();
    TInputsModel &inputs = editor->inputs();
    ASSERT_EQ(inputs.rowCount(), 8);

    const int row = devices.addDevice();
    set(devices, row, TDevicesModel::NameColumn, "Teich");
    set(devices, row, TDevicesModel::ActiveColumn, true);
    // Stores the pending device before reading the inputs, which then number 8 + 8.
    EXPECT_EQ(editor->showInputs(), "");
    EXPECT_FALSE(devices.isPending(row));
    ASSERT_EQ(inputs.rowCount(), 16);

    // A pending input row is stored before the inputs are read again.
    set(inputs, 0, TInputsModel::NameColumn, "Temperatur");
    EXPECT_EQ(editor->showInputs(), "");
    // Had the inputs been read again without storing the pending row, the new name would be lost.
    EXPECT_EQ(inputs.value(0, TInputsModel::NameColumn).toString(), "Temperatur");

    // A refused device row: its error, the inputs as they were.
    const int clash = devices.addDevice();
    set(devices, clash, TDevicesModel::NameColumn, "Aquarium");
    set(devices, clash, TDevicesModel::ActiveColumn, true);
    EXPECT_TRUE(editor->showInputs().contains("gibt es in der Datenbank schon"));
    EXPECT_TRUE(devices.isPending(clash));
    // The refused device adds no inputs: still 16, not 24.
    EXPECT_EQ(inputs.rowCount(), 16);
}
