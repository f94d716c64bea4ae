/*
 * Drives the options dialog and the small COM port chooser through their widgets and models, then
 * judges the outcome by what a second database connection can read. Most tests run one cycle:
 * prepare committed rows, open a dialog, edit its grids or form, click OK or Cancel, and compare
 * the committed rows with the messages the recorder collected. Grid edits pass through stages,
 * first pending in a model, then stored in the dialog's transaction by a row or tab change, and at
 * last committed by OK. Several tests cut the database link between these stages to show that no
 * edit is lost or stored twice. The last tests cover the port list and a test mail sent to a local
 * SMTP server.
 */
#include "colour_picker_driver.h"
#include "database_behind_proxy.h"
#include "desktop/cells/cell_editor_driver.h"
#include "desktop/core/options/log_rows.h"
#include "desktop/core/options/options_editor.h"
#include "desktop/core/options/test_mail.h"
#include "desktop/ui/com_port_dialog.h"
#include "desktop/ui/options_dialog.h"
#include "lost_ok_answer.h"
#include "recording_dialogs.h"
#include "smtp_test_server.h"
#include "test_certificates.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// The dialogs a test opens share this fixture's database, key, folder and message recorder. A
// second dialog in the same test therefore sees what the first one committed, and the recorder
// still holds the first one's messages unless the test clears it.
class OptionsDialog : public ::testing::Test, protected testing_support::LogRows
{
protected:
    // The starting state the row counts below rely on: one device with number 1 and its eight
    // inputs. The skin files stay empty, since opening them for writing is enough to create them
    // in the folder the dialog is given.
    void SetUp() override
    {
        addDevice(1, "Aquarium");
        for (const char *name : {"Dark.skinres", "Office2010Blue.skinres"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Runs on the fixture's own connection. The dialog's messages go to the recorder, so a test
    // can count them instead of being held up by a message box.
    std::unique_ptr<TdlgEinstellungen> open()
    {
        return std::make_unique<TdlgEinstellungen>(fixture.database(), box, dialogs,
                                                   TOptionsDialogContext{folder.path(), {}});
    }
    // Reads through a new connection, because the dialog's own one would also show rows that are
    // still uncommitted. This is what lets a test tell "stored in the transaction" from
    // "committed". The transaction here just reads, so it ends without a commit.
    QVariant committed(const QString &sql)
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return tr.queryValue(sql);
    }
    // Commits at once, so a dialog opened afterwards meets the value as one left by an earlier
    // session. Call it before open().
    void setOption(db::OptionId id, const QString &value)
    {
        fb::Transaction tr = fixture.database().begin();
        db::ProgramOptionsStore(box).write(tr, id, value);
        tr.commit();
    }
    // A new device "Teich" with a picture and a renamed first input of "Aquarium".
    QByteArray editSomething(TdlgEinstellungen &dialog)
    {
        // The click must append the device and make its row current, because loadPicture below is
        // given no row and the picture is expected at "Teich".
        dialog.btnNewDevice()->click();
        TDevicesModel &devices = dialog.editor().devices();
        const int row = devices.rowCount() - 1;
        EXPECT_EQ(dialog.devicesGrid()->currentIndex().row(), row);
        devices.setData(devices.index(row, TDevicesModel::NameColumn), "Teich");
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString file = folder.filePath("teich.png");
        EXPECT_TRUE(image.save(file));
        EXPECT_TRUE(dialog.loadPicture(file));
        // The file's bytes are returned, not the image, since the tests expect the database to
        // hold the picture file unchanged, byte for byte.
        QFile bytes(file);
        EXPECT_TRUE(bytes.open(QIODevice::ReadOnly));

        dialog.tabs()->setCurrentIndex(1); // stores the device row, reads the inputs again
        TInputsModel &inputs = dialog.editor().inputs();
        EXPECT_EQ(inputs.rowCount(), 8); // "Teich" is not active
        // Row 0 is input 1 of "Aquarium". The change is made after the tab switch because the
        // switch reads the inputs again.
        inputs.setData(inputs.index(0, TInputsModel::NameColumn), "pH");
        return bytes.readAll();
    }

    // A fixed key, so that credentials stored by one dialog can be read by the next one in the
    // same test. A test that needs unreadable credentials makes a second box with another fill
    // letter.
    SecretBox box{QByteArray(SecretBox::keySize, 's')};
    // Serves as the skin folder and also as the place for pictures and port files. It is removed
    // together with the fixture.
    QTemporaryDir folder;
    desktop_testing::RecordingDialogs dialogs;
};

} // namespace

TEST_F(OptionsDialog, OkStoresDeviceInputPictureAndOptions)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), "Einstellungen");
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.warnings.isEmpty()); // the preset skin does not warn
    const QByteArray picture = editSomething(*dialog);
    // The form is read, changed in three places and set back whole, so the other options keep the
    // presets the dialog opened with.
    TOptionsForm form = dialog->form();
    form.password = "Pa55wort!";
    form.monitoringApiKey = "0123456789abcdef";
    form.valueTimes[0] = QTime(18, 30);
    dialog->setForm(form);
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    // The picture was loaded into a device that was itself new, so this also shows that both
    // arrive under the same row.
    EXPECT_EQ(committed("SELECT IMAGE FROM VERIDANE WHERE BEZEICHNUNG = 'Teich'").toByteArray(),
              picture);
    EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 "
                        "AND EINGANG_ID = 1")
                  .toString(),
              "pH");
    // OK writes a row for each option, changed or not: the table is empty before the first OK and
    // holds 24 rows after it.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 24);
    // The first of the value times, set as 18:30 above, is stored under number 21 as text with
    // seconds.
    EXPECT_EQ(committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 21").toString(),
              "18:30:00");
    // The skin is stored without its file ending: "Office2010Blue.skinres" in the folder becomes
    // "Office2010Blue". No test step chose it, so it is the preset.
    EXPECT_EQ(committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 10").toString(),
              "Office2010Blue");
    // Neither credential may stand in the table as plain text. CONTAINING finds a part anywhere in
    // the value and ignores case, so the first characters of each are enough to search for.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY WHERE PROPERTY_VALUE "
                        "CONTAINING 'Pa55wort' OR PROPERTY_VALUE CONTAINING '0123456789'")
                  .toInt(),
              0);

    // Opened again: the credentials are back, in masked fields only.
    auto again = open();
    EXPECT_EQ(again->form().password, "Pa55wort!");
    EXPECT_EQ(again->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(again->apiKeyField()->echoMode(), QLineEdit::Password);
    // The echo mode alone is a setting; this checks that the text drawn in the field really
    // differs from the password.
    EXPECT_NE(again->passwordField()->displayText(), "Pa55wort!");
    again->reject();
}

TEST_F(OptionsDialog, CancelAndCloseButtonKeepNothing)
{
    // Both ways out must behave alike. The second pass starts on the database the first one left,
    // so anything the first had kept would upset its counts as well.
    for (const bool viaCloseButton : {false, true}) {
        auto dialog = open();
        dialog->show();
        editSomething(*dialog);
        if (viaCloseButton)
            dialog->close();
        else
            dialog->btnCancel()->click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // Rejected has the value 0, which is also a dialog's result before it is closed. The
        // editor no longer being active is the stronger sign that the edit session has ended.
        EXPECT_FALSE(dialog->editor().isActive());
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE").toInt(), 1);
        // Each device has eight input rows, whether active or not, so a "Teich" left behind would
        // make this 16.
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN").toInt(), 8);
        EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE EINGANG_ID = 1")
                      .toString(),
                  "Sensor 1");
        EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 0);
    }
}

// Here the device row exists already, so a picture written too early would show in a committed
// row, not vanish along with an uncommitted device.
TEST_F(OptionsDialog, PictureOfAnExistingDeviceOnlyAfterOk)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString file = folder.filePath("aquarium.png");
    ASSERT_TRUE(image.save(file));
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    const QByteArray picture = bytes.readAll();
    const QString stored = "SELECT IMAGE FROM VERIDANE WHERE VERIDANE_ID = 1";

    for (const bool viaCloseButton : {false, true}) {
        auto dialog = open();
        dialog->show();
        // loadPicture works on the current device, so the row is chosen first.
        dialog->devicesGrid()->setCurrentIndex(
            dialog->editor().devices().index(0, TDevicesModel::NameColumn));
        ASSERT_TRUE(dialog->loadPicture(file));
        if (viaCloseButton)
            dialog->close();
        else
            dialog->btnCancel()->click();
        EXPECT_TRUE(committed(stored).isNull()) << viaCloseButton;
    }
    // Same steps as in the loop, now ended with OK. This proves that the null found above came
    // from cancelling and not from a picture that never reached the model.
    auto dialog = open();
    dialog->devicesGrid()->setCurrentIndex(
        dialog->editor().devices().index(0, TDevicesModel::NameColumn));
    ASSERT_TRUE(dialog->loadPicture(file));
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(committed(stored).toByteArray(), picture);
}

// The picker shows the stored colour's RGB part; only another colour taken with OK is stored,
// so "none" (0x1FFFFFFF) or a system colour survives OK on the colour shown.
TEST_F(OptionsDialog, ColourPickerStoresOnlyAnotherColour)
{
    using colour_picker_driver::Answer;
    const QColor blue(0, 0, 255);
    // Stored colours keep red in the lowest byte, so 0x0000ff is red and choosing blue gives
    // 0xff0000. An empty answer presses OK on the colour shown; a colour in the answer is picked
    // first.
    const struct
    {
        const char *what;
        int stored;
        Answer answer;
        int expected;
    } cases[] = {
        {"none, OK", 536870911, {}, 536870911},
        {"system colour, OK", -16777208, {}, -16777208},
        {"plain colour, OK", 0x3366cc, {}, 0x3366cc},
        {"blue for red, OK", 0x0000ff, {blue}, 0xff0000},
        {"blue for red, Cancel", 0x0000ff, {blue, QDialogButtonBox::Cancel}, 0x0000ff},
    };
    const QString farbe =
        "SELECT FARBE FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 AND EINGANG_ID = 1";
    for (const auto &c : cases) {
        {
            // The transaction lives in its own block, so it is finished before the dialog opens on
            // the same connection.
            fb::Transaction tr = fixture.database().begin();
            tr.execute("UPDATE VERIDANE_EINSTELLUNGEN SET FARBE = ? "
                       "WHERE VERIDANE_ID = 1 AND EINGANG_ID = 1",
                       {c.stored});
            tr.commit();
        }
        auto dialog = open();
        dialog->show();
        dialog->activateWindow();
        // The picker is driven with real input events, which need the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        QTabBar *bar = dialog->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        TInputsModel &inputs = dialog->editor().inputs();

        const std::optional<QColor> shown = colour_picker_driver::pickColour(
            *dialog->inputsGrid(), inputs.index(0, TInputsModel::ColourColumn), c.answer);
        // Without a value no picker colour was seen, and the comparisons below would mean nothing.
        ASSERT_TRUE(shown.has_value()) << c.what;
        EXPECT_EQ(shown->rgb(), ColourFromStored(c.stored).rgb()) << c.what;
        // The row may become pending just when the value changes. For "none, OK" 536870911 stays
        // 536870911 and nothing is pending; for "blue for red, OK" 0x0000ff turns into 0xff0000
        // and the row is.
        EXPECT_EQ(inputs.hasPending(), c.expected != c.stored) << c.what;

        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(committed(farbe).toInt(), c.expected) << c.what;
    }
}

// An unreadable option must not keep the dialog from opening. Each of the two bad texts gives one
// error, while the third value is valid and gives neither error nor warning.
TEST_F(OptionsDialog, BadStoredValuesShowAnErrorAndTheDefault)
{
    setOption(db::OptionId::EmailPort, "abc");
    setOption(db::OptionId::Email_Zeit3, "halb acht");
    setOption(db::OptionId::Skin, "Dark");
    auto dialog = open();
    EXPECT_EQ(dialogs.errors.size(), 2);
    // "abc" is no port number, so the field falls back to 0.
    EXPECT_EQ(dialog->form().smtpPort, 0);
    EXPECT_EQ(dialog->form().skin, "Dark");
    EXPECT_TRUE(dialogs.warnings.isEmpty());

    // The user picks the blue skin: the HDPI warning.
    dialog->findChild<QComboBox *>()->setCurrentText("Office2010Blue");
    // There was no warning before the choice, so this one comes from it. findChild returns the
    // first combo box it meets, so the test depends on that being the skin list.
    EXPECT_EQ(dialogs.warnings.size(), 1);
    dialog->reject();
}

// A database from another installation: its credentials were protected with another key.
TEST_F(OptionsDialog, CredentialsOfAnotherKeyAreReportedAndKeptUnlessRetyped)
{
    // Same length as the fixture's key but other bytes, so the dialog's box cannot open what this
    // one protects.
    const SecretBox otherKey{QByteArray(SecretBox::keySize, 'o')};
    for (const db::OptionId id : {db::OptionId::EmailPasswort, db::OptionId::MonitoringApiKey}) {
        fb::Transaction tr = fixture.database().begin();
        db::ProgramOptionsStore(otherKey).write(tr, id, "alt");
        tr.commit();
    }
    // The protected text as it stands in the table, kept to compare after OK. The password itself
    // cannot be read back with the fixture's key.
    const QString storedPassword =
        committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 7").toString();

    auto dialog = open();
    // One error for each credential, in the order of their option numbers, 7 before 31.
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.errors.first().contains("Einstellung 7"));
    EXPECT_TRUE(dialogs.errors.last().contains("Einstellung 31"));
    EXPECT_TRUE(dialog->form().password.isEmpty());
    EXPECT_TRUE(dialog->form().monitoringApiKey.isEmpty());

    // The user types a new key but leaves the password alone.
    dialog->show();
    dialog->tabs()->setCurrentIndex(3);
    QTest::keyClicks(dialog->apiKeyField(), "neu");
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The password field was empty when OK was clicked. Had OK written that emptiness, the
    // protected value would be gone for good, even for the installation that holds its key.
    EXPECT_EQ(committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 7").toString(),
              storedPassword);
    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    // Reading with the fixture's box shows that the retyped key is now protected with this
    // installation's key.
    EXPECT_EQ(db::ProgramOptionsStore(box).read(tr, db::OptionId::MonitoringApiKey), "neu");
}

// The database link drops while the dialog is open and the server answers again at once: the
// action that meets the dropped link works on a fresh link, and the dialog keeps what the user
// typed.
TEST_F(OptionsDialog, DroppedLinkIsTakenUpAgainByTheNextAction)
{
    auto dialog = open();
    dialog->show();
    TOptionsForm form = dialog->form();
    // This text is just in the form, not in any row, so it must outlive the link without help from
    // the database.
    form.smtpServer = "mail.example.org";
    dialog->setForm(form);
    // Cuts the connection the dialog itself works on. The dialog learns of it at its next database
    // action, the click below.
    fixture.database().abort();

    dialog->btnNewDevice()->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->form().smtpServer, "mail.example.org");
    // "Aquarium" read before the drop and the new row made after it.
    EXPECT_EQ(dialog->editor().devices().rowCount(), 2);

    dialog->tabs()->setCurrentIndex(1);
    dialog->btnOK()->click();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE").toInt(), 2);
    EXPECT_EQ(committed("SELECT PROPERTY_VALUE FROM PROGRAMM_PROPERTY WHERE ID = 4").toString(),
              "mail.example.org");
}

// The database goes away under the dialog, after some edits were stored in its transaction and
// with others still in the grids, and comes back: OK fails while it is away and keeps what is on
// screen; once it answers, OK stores every edit.
TEST_F(OptionsDialog, OkAfterTheDatabaseCameBackStoresEveryEdit)
{
    using cell_driver::Leave;
    testing_support::DatabaseBehindProxy server(fixture);
    // Declared after the proxy, so it is destroyed first, while its database still exists. It
    // works on the proxy's connection; the committed rows are checked through the fixture's.
    TdlgEinstellungen dialog(server.database, box, dialogs,
                             TOptionsDialogContext{folder.path(), {}, {}});
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTableView &devices = *dialog.devicesGrid();
    QTableView &inputs = *dialog.inputsGrid();
    const auto click = [](QWidget *widget) {
        QTest::mouseClick(widget, Qt::LeftButton);
    };
    // A failed ASSERT in this lambda and the next one returns from the lambda alone; the test goes
    // on with the steps after the call.
    const auto type = [&](QTableView &grid, int row, int column, const QString &text) {
        QWidget *editor = cell_driver::openEditor(grid, grid.model()->index(row, column));
        ASSERT_NE(editor, nullptr);
        cell_driver::typeInto(editor, text);
        cell_driver::leave(grid, editor, Leave::Return, *dialog.btnCancel());
    };
    const auto showTab = [&](int tab) {
        QTabBar *bar = dialog.tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        ASSERT_EQ(dialog.tabs()->currentIndex(), tab);
    };

    // A new active device, stored in the transaction by the switch to the inputs.
    click(dialog.btnNewDevice());
    type(devices, 1, TDevicesModel::NameColumn, "Teich");
    devices.setCurrentIndex(devices.model()->index(1, TDevicesModel::ActiveColumn));
    // The space key toggles the check box of the current cell. The device must be active for its
    // inputs to appear in the second grid.
    QTest::keyClick(devices.viewport(), Qt::Key_Space);
    ASSERT_TRUE(dialog.editor().devices().value(1, TDevicesModel::ActiveColumn).toBool());
    showTab(1);
    // Two active devices with eight inputs each. Rows 0 to 7 belong to "Aquarium" and rows 8 to 15
    // to "Teich", so row 8 is input 1 of "Teich".
    ASSERT_EQ(inputs.model()->rowCount(), 16);
    // One input stored by moving to another row, one still in its grid.
    type(inputs, 8, TInputsModel::NameColumn, "Zulauf");
    inputs.setCurrentIndex(inputs.model()->index(0, TInputsModel::NameColumn));
    // No longer pending means the row has gone into the transaction. It is not committed, so the
    // server drops it when the link breaks and the dialog has to send it again.
    EXPECT_FALSE(dialog.editor().inputs().isPending(8));
    type(inputs, 0, TInputsModel::NameColumn, "pH");
    // A second device only in its grid, and a password.
    showTab(0);
    click(dialog.btnNewDevice());
    type(devices, 2, TDevicesModel::NameColumn, "Krankenbecken");
    showTab(2);
    QTest::keyClicks(dialog.passwordField(), "Geheim");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    server.proxy.down();
    // Tried twice, because a failed OK must leave the dialog able to fail, or succeed, again. Each
    // try adds exactly one error.
    for (int tries = 1; tries <= 2; ++tries) {
        click(dialog.btnOK());
        EXPECT_EQ(dialogs.errors.size(), tries);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // One edit of each kind that never reached the transaction: a new device, an input name and a
    // form field.
    EXPECT_EQ(dialog.editor().devices().value(2, TDevicesModel::NameColumn), "Krankenbecken");
    EXPECT_EQ(dialog.editor().inputs().value(0, TInputsModel::NameColumn), "pH");
    EXPECT_EQ(dialog.form().password, "Geheim");

    server.proxy.up();
    click(dialog.btnOK());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Still the two errors from the failed tries, so the successful OK reported nothing.
    EXPECT_EQ(dialogs.errors.size(), 2) << dialogs.errors.join('\n').toStdString();

    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    const fb::Rows stored =
        tr.query("SELECT VERIDANE_ID, BEZEICHNUNG, AKTIV FROM VERIDANE ORDER BY VERIDANE_ID");
    // Numbers 1 to 3 without a gap or a double: sending the edits again did not create "Teich" a
    // second time.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1], (fb::Row{2, "Teich", true}));
    EXPECT_EQ(stored[2], (fb::Row{3, "Krankenbecken", false}));
    // Three devices with eight inputs each. The 24 option rows counted further down are a separate
    // matter that happens to give the same number.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE_EINSTELLUNGEN").toInt(), 24);
    EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 2 "
                        "AND EINGANG_ID = 1")
                  .toString(),
              "Zulauf");
    EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 "
                        "AND EINGANG_ID = 1")
                  .toString(),
              "pH");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PROGRAMM_PROPERTY").toInt(), 24);
    EXPECT_EQ(db::ProgramOptionsStore(box).read(tr, db::OptionId::EmailPasswort), "Geheim");
}

// An input name typed, then the devices tab; the database drops and, in one case, is back
// before the user returns to the inputs. The typed name is never lost: the return stores it at
// once, or says the database is away and keeps it on screen; OK then stores it.
// Every grid cell takes no more than its database column holds, and a number cell refuses a
// text that is no number its column can store; typed as a user does, then OK.
TEST_F(OptionsDialog, GridCellsTakeNoMoreThanTheirColumnsHold)
{
    auto dialog = open();
    dialog->show();
    const auto showTab = [&](int tab) {
        QTabBar *bar = dialog->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        ASSERT_EQ(dialog->tabs()->currentIndex(), tab);
    };
    // 120 characters, longer than each of the text limits checked at the end (50, 100 and 20).
    const QString typed = QStringLiteral("1234567890").repeated(12);
    // Text that is too long is cut and accepted, while a number the column cannot take is refused.
    // 1 with 39 zeros is a proper number but lies above the largest single precision value, about
    // 3.4e38.
    const struct
    {
        int tab;
        int column;
        QString typed;
        bool refused;
    } cells[] = {
        {0, TDevicesModel::NameColumn, typed, false},
        {0, TDevicesModel::AddressColumn, QStringLiteral("192.168.178.100:50000/Teich"), false},
        {1, TInputsModel::NameColumn, typed, false},
        {1, TInputsModel::UnitColumn, typed, false},
        {1, TInputsModel::AlarmHighColumn, QStringLiteral("1e308"), true},
        {1, TInputsModel::AlarmLowColumn, QStringLiteral("-5-"), true},
        {1, TInputsModel::ScaleMinColumn, QStringLiteral("1") + QString(39, u'0'), true}, // FLOAT
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.column);
        showTab(c.tab);
        QTableView &grid = c.tab == 0 ? *dialog->devicesGrid() : *dialog->inputsGrid();
        QWidget *editor = cell_driver::openEditor(grid, grid.model()->index(0, c.column));
        ASSERT_NE(editor, nullptr);
        cell_driver::typeInto(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the grid handle the Return and any closing of the editor that is still queued
        // before its state is checked.
        QApplication::processEvents();
        if (c.refused) {
            // The text stays as typed, and the cell does not take it.
            EXPECT_TRUE(cell_driver::editorOpen(grid));
            EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), c.typed);
            // Escape gives up the refused text and closes the editor. The old value stays in the
            // cell, and the next cell can be opened.
            QTest::keyClick(editor, Qt::Key_Escape);
            QApplication::processEvents();
        }
        EXPECT_FALSE(cell_driver::editorOpen(grid));
    }
    QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE WHERE VERIDANE_ID = 1").toString(),
              typed.left(50));
    EXPECT_EQ(committed("SELECT IP_ADRESSE FROM VERIDANE WHERE VERIDANE_ID = 1").toString(),
              QStringLiteral("192.168.178.100:5000"));
    const QString input = QStringLiteral(" FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 AND "
                                         "EINGANG_ID = 1");
    // The same 120 characters end at 100 in the name and at 20 in the unit, so each cell follows
    // its own column.
    EXPECT_EQ(committed("SELECT BEZEICHNUNG" + input).toString(), typed.left(100));
    EXPECT_EQ(committed("SELECT MASSEINHEIT" + input).toString(), typed.left(20));
    // The three refused cells keep the numbers the row had before: 999 for the upper alarm, 0 for
    // the lower alarm and for the start of the scale.
    EXPECT_EQ(committed("SELECT ALARM_HL" + input).toDouble(), 999.0);
    EXPECT_EQ(committed("SELECT ALARM_LL" + input).toDouble(), 0.0);
    EXPECT_EQ(committed("SELECT SKALA_MIN" + input).toDouble(), 0.0);
}

TEST_F(OptionsDialog, TypedInputSurvivesATabChangeOverALostDatabase)
{
    for (const bool backBeforeReturn : {true, false}) {
        SCOPED_TRACE(backBeforeReturn ? "back before the return" : "away at the return");
        // The recorder outlives the pass, so the errors of the first pass would otherwise be
        // counted in the second.
        dialogs.errors.clear();
        testing_support::DatabaseBehindProxy server(fixture);
        TdlgEinstellungen dialog(server.database, box, dialogs,
                                 TOptionsDialogContext{folder.path(), {}, {}});
        dialog.show();
        QTableView &inputs = *dialog.inputsGrid();
        const auto showTab = [&](int tab) {
            QTabBar *bar = dialog.tabs()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            ASSERT_EQ(dialog.tabs()->currentIndex(), tab);
        };
        showTab(1);
        // A different name in each pass. With the same one, the second pass could succeed on the
        // name the first had already committed.
        const QString name = backBeforeReturn ? "pH" : "Redox";
        QWidget *editor =
            cell_driver::openEditor(inputs, inputs.model()->index(0, TInputsModel::NameColumn));
        ASSERT_NE(editor, nullptr);
        cell_driver::typeInto(editor, name);
        cell_driver::leave(inputs, editor, cell_driver::Leave::Return, *dialog.btnCancel());
        showTab(0);

        // Going down breaks the existing link even if the proxy is up again at once. The dialog
        // then holds a dead connection to a server that does answer.
        server.proxy.down();
        if (backBeforeReturn)
            server.proxy.up();
        showTab(1);
        // With the server back, the return to the inputs repairs the link silently. With it still
        // away there is one error, and the name must stay in the grid all the same.
        EXPECT_EQ(dialogs.errors.size(), backBeforeReturn ? 0 : 1)
            << dialogs.errors.join('\n').toStdString();
        EXPECT_EQ(dialog.editor().inputs().value(0, TInputsModel::NameColumn), name);
        server.proxy.up();
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 "
                            "AND EINGANG_ID = 1")
                      .toString(),
                  name);
    }
}

// The server stored a new device and a renamed input but the answer to OK never came. OK again
// closes without a collision with the device's own row; Cancel instead leaves the devices and
// inputs as before the dialog.
TEST_F(OptionsDialog, LostAnswerToOkIsResolvedOnTheNextClick)
{
    // Every option row stored once, so that OK sends nothing but its commit.
    {
        auto first = open();
        first->btnOK()->click();
        ASSERT_EQ(first->result(), QDialog::Accepted);
    }
    // Kept for two uses: it is what Cancel must bring back, and what the first pass restores for
    // the second.
    const QString inputBefore = committed("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE "
                                          "VERIDANE_ID = 1 AND EINGANG_ID = 1")
                                    .toString();
    for (const bool okAgain : {true, false}) {
        SCOPED_TRACE(okAgain ? "OK again" : "Cancel");
        dialogs.errors.clear();
        testing_support::DatabaseBehindProxy server(fixture);
        TdlgEinstellungen dialog(server.database, box, dialogs,
                                 TOptionsDialogContext{folder.path(), {}, {}});
        dialog.show();
        QTest::mouseClick(dialog.btnNewDevice(), Qt::LeftButton);
        dialog.editor().devices().setData(
            dialog.editor().devices().index(1, TDevicesModel::NameColumn), "Teich");
        dialog.tabs()->setCurrentIndex(1); // stores the device in the transaction
        TInputsModel &inputs = dialog.editor().inputs();
        ASSERT_TRUE(inputs.setData(inputs.index(0, TInputsModel::NameColumn), "pH"));
        // Puts the renamed input into the transaction now. If it were still pending, OK would have
        // to send it first, and the answer lost below might not be the one to the commit.
        ASSERT_EQ(inputs.storeRow(0), "");
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

        desktop_testing::ClickOkAndLoseTheAnswer(server.proxy, dialog, dialog.btnOK(), dialogs);
        // The dialog has seen a failure, yet the device is committed. Every step after this starts
        // from that disagreement.
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE").toInt(), 2); // done on the server

        server.proxy.up();
        QTest::mouseClick(okAgain ? dialog.btnOK() : dialog.btnCancel(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), okAgain ? QDialog::Accepted : QDialog::Rejected);
        // The single error belongs to the lost answer; the second click must add none, whichever
        // button it is.
        EXPECT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join('\n').toStdString();
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        const fb::Rows stored =
            tr.query("SELECT VERIDANE_ID, BEZEICHNUNG FROM VERIDANE ORDER BY VERIDANE_ID");
        // After OK the device is there once. After Cancel it has to be gone although the server
        // had committed it, so Cancel must undo the stored work and not just close.
        const fb::Rows expected =
            okAgain ? fb::Rows{{1, "Aquarium"}, {2, "Teich"}} : fb::Rows{{1, "Aquarium"}};
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(tr.queryValue("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN WHERE "
                                "VERIDANE_ID = 1 AND EINGANG_ID = 1")
                      .toString(),
                  okAgain ? QStringLiteral("pH") : inputBefore);
        // Takes the first pass back, so that the Cancel pass also begins with one device and the
        // old input name.
        if (okAgain) {
            tr.execute("DELETE FROM VERIDANE WHERE VERIDANE_ID = 2");
            tr.execute("UPDATE VERIDANE_EINSTELLUNGEN SET BEZEICHNUNG = ? WHERE VERIDANE_ID = 1 "
                       "AND EINGANG_ID = 1",
                       {inputBefore});
            tr.commit();
        }
    }
}

// The form has no SMTP host on an empty options table, so the click must end in a message before
// the mail sender starts any work.
TEST_F(OptionsDialog, TestMailWithoutServerIsRefused)
{
    auto dialog = open();
    dialog->btnEmailTest()->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors.first(), "Sie haben noch keinen SMTP-Host eingetragen");
    EXPECT_FALSE(dialog->mailSender().isBusy());
    dialog->reject();
}

TEST_F(OptionsDialog, DuplicateDeviceNameIsReportedAndNothingCommitted)
{
    auto dialog = open();
    dialog->btnNewDevice()->click();
    TDevicesModel &devices = dialog->editor().devices();
    devices.setData(devices.index(1, TDevicesModel::NameColumn), "Aquarium");
    dialog->btnOK()->click();
    // 0 is the result of a dialog that has not been accepted. That it can still be used is shown
    // by the second OK below.
    EXPECT_EQ(dialog->result(), 0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains("gibt es in der Datenbank schon"));
    // The rejected row stays pending, so the user can correct the name in place instead of
    // entering the device again.
    EXPECT_TRUE(devices.isPending(1));
    devices.setData(devices.index(1, TDevicesModel::NameColumn), "Teich");
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VERIDANE").toInt(), 2);
}

TEST(ComPortDialog, ChosenNumberOnOk)
{
    const QStringList choices{"COM1", "COM10", "COM3", "Kein Com-Port"};
    TdlgGetComPort chooser(choices);
    EXPECT_EQ(chooser.windowTitle(), "Auswahl Com-Port");
    // There is no COM4 in the list, so the selection is cleared rather than left on a neighbouring
    // port.
    chooser.FindComPort(4);
    EXPECT_EQ(chooser.ports()->currentIndex(), -1);
    chooser.accept(); // nothing chosen: stays open
    EXPECT_EQ(chooser.result(), 0);
    // The argument is a port number, not a position: 10 selects "COM10", the second entry, and
    // comes back as 10.
    chooser.FindComPort(10);
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.ComPortNr(), 10);

    TdlgGetComPort none(choices);
    // Number 0 stands for the entry "Kein Com-Port". That is a real choice, so accept() closes the
    // dialog, unlike the empty selection above.
    none.FindComPort(0);
    none.accept();
    EXPECT_EQ(none.result(), QDialog::Accepted);
    EXPECT_EQ(none.ComPortNr(), 0);
}

TEST_F(OptionsDialog, ComPortChoicesFollowThePattern)
{
    // Empty files stand in for devices: for the choices it is enough that a name fits the pattern.
    for (const char *name : {"port2", "port11"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto dialog = std::make_unique<TdlgEinstellungen>(
        fixture.database(), box, dialogs,
        TOptionsDialogContext{folder.path(), {}, folder.filePath("port%n")});
    // The %n part of the pattern gives the number, so "port11" becomes "COM11". The ports are in
    // text order, which puts COM11 before COM2, and the entry for no port comes last.
    EXPECT_EQ(dialog->comPortChoices(), (QStringList{"COM11", "COM2", "Kein Com-Port"}));
    dialog->reject();
}

TEST_F(OptionsDialog, TestMailReachesALoopbackServerWithTheFieldsAsTheyStand)
{
    testing_support::TestCertificateAuthority authority(QStringLiteral("dialog"));
    // Issued for the name the form uses as its server, "localhost", and for the loopback address.
    const auto certificate =
        authority.issue(QStringLiteral("localhost"),
                        {QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    testing_support::SmtpTestServer server({testing_support::SmtpTestServer::Tls::Implicit,
                                            certificate.certificate,
                                            certificate.key,
                                            {QStringLiteral("PLAIN")},
                                            "dienst@veridane.test",
                                            "Geheim-4711!"});
    ASSERT_TRUE(server.start());

    // Hands the test authority's file to the dialog as part of its mail settings, since the
    // server's certificate comes from that authority and not from a public one.
    TSSLEmail base;
    base.caFile = authority.caFile();
    auto dialog = std::make_unique<TdlgEinstellungen>(
        fixture.database(), box, dialogs, TOptionsDialogContext{folder.path(), base, {}});
    TOptionsForm form = dialog->form();
    form.smtpServer = "localhost";
    // The port is known once the server has started, so the form is filled after start().
    form.smtpPort = server.port();
    form.sender = "dienst@veridane.test";
    form.receiver = "wart@veridane.test";
    form.authentication = true;
    form.user = "dienst@veridane.test";
    form.password = "Geheim-4711!";
    dialog->setForm(form); // not saved: the test mail takes the fields as they are

    // Set up before the click, so the signal cannot be missed. The wait below also runs the event
    // loop, which lets the sending proceed.
    QSignalSpy finished(&dialog->mailSender(), &TTestMailSender::finished);
    dialog->btnEmailTest()->click();
    EXPECT_FALSE(dialog->btnEmailTest()->isEnabled()); // one test mail at a time
    ASSERT_TRUE(finished.wait(60000));
    // The signal's first argument is the error text, expected to be empty after a successful
    // delivery.
    EXPECT_EQ(finished.first().first().toString(), "");
    EXPECT_TRUE(dialog->btnEmailTest()->isEnabled());
    // The sender's own report is not taken as proof; the server must have received the message as
    // well.
    ASSERT_TRUE(server.waitForMessages(1));
    EXPECT_EQ(server.messages().first().header("Subject"), "Test Alarm Veridane");
    EXPECT_TRUE(dialogs.errors.isEmpty());
    dialog->reject();
}
