/*
 * Operates the settings editor dialog through its named widgets on a test database and then reads
 * back, in a separate transaction, what was really stored. The fixture stores one snapshot for
 * device 1, and `open()` builds a dialog whose messages, error boxes and file choices are recorded
 * or answered by the test. Work in the dialog stays uncommitted until a save, OK or an upload
 * commits it, and closing without OK drops it. Tests of a lost database send the dialog through a
 * proxy, while the checks keep using the fixture's direct connection. A derived fixture fills the
 * light functions for the tree and the printout.
 */
#include "database_behind_proxy.h"
#include "desktop/core/app/language.h"
#include "desktop/core/dispatch/message_dispatcher.h"
#include "desktop/settings_editor/core/settings_table_model.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/editor_devices.h"
#include "desktop/settings_editor/ui/editor_binding.h"
#include "desktop/settings_editor/ui/settings_editor_dialog.h"
#include "lost_answer.h"
#include "recording_mail_program.h"
#include "shared/settings_image_test_data.h"
#include "shared/settings_snapshot_codec.h"
#include "test_environment.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using namespace settings_editor;
using namespace SettingsVeridaneV26_V27I;
using testing_support::TestDatabase;

// Used for the stored snapshot and for the device in the online list, so the two agree.
const QString firmware = QStringLiteral("veridaneI V27 DE");

// Members are the switches of a test: `database`, `mailProgram`, `windowSettings` and
// `realSaveDialog` are read while `open()` runs and must be set before it. `chosenFile` is read
// when the dialog asks for a file, so it can also be set later.
class EditorDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        settings_editor_test::addTwoDevices(tr);
        SnapshotStore store(tr);
        // The record is filled with generated values, so a field that gets lost or moved on the
        // way shows up in a comparison; the bytes a test depends on are then set to known values.
        rRegelDataV27I image = settings_test::randomRecord<rRegelDataV27I>(3);
        // Sensor 1 is a pH input whose first process switches socket 2.
        image.setByte(*RegelDataBlocks::WerteRegelungAt(1, 1) + rWerteRegelung::Sensorart, 1);
        image.setByte(*RegelDataBlocks::WerteRegelungAt(1, 1) + rWerteRegelung::Dose, 2);
        image.setByte(rSystemEinstellungen::ProgStufe, 1);
        downloaded.veridaneId = 1;
        // The tests spell this time out in the remark of an edited row and in the upload message,
        // there with ".000" for the milliseconds.
        downloaded.gespeichertAm = QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6));
        downloaded.firmware = firmware;
        downloaded.fwTyp = 2;
        downloaded.fwVersion = 27;
        // Encoded with the V27I layout, the same one the tests name when they decode a stored row.
        downloaded.controlData = EncodeControlData(image, SettingsLayout::V27I);
        downloaded.socketData = EncodeSocketData(settings_test::randomRecord<tDosen>(4));
        downloaded.bemerkungen = QStringLiteral("Download vom Gerät");
        downloaded.status = 0;
        store.insert(downloaded);
        // Committed at once, because the dialog and the checks read it in transactions of their
        // own.
        tr.commit();

        // Just device 1 is entered in the online list. Device 2 exists in the database alone,
        // which is why its download button stays disabled.
        desktop::RVeridane device;
        device.VeridaneID = 1;
        device.State = QStringLiteral("Online");
        device.VeridaneVersion = firmware;
        devices.Add(device);
    }

    // `silence` is how long a transfer may go unanswered before the dialog gives it up; the
    // default is long enough not to interfere with tests about other things.
    std::unique_ptr<TdlgEditVeridaneProperties>
    open(std::chrono::milliseconds silence = std::chrono::seconds(30))
    {
        EditorEnvironment env;
        // A test that needs the proxy has set `database`; otherwise the dialog shares the
        // fixture's connection but works in its own transaction.
        env.database = database ? database : &fixture.database();
        env.devices = &devices;
        // Keeps the text and returns true, so a transfer starts in the dialog although no service
        // is running.
        env.sendMessage = [this](const QString &text) {
            sent << text;
            return true;
        };
        // Agrees without showing a box, so a deletion is not held up by a modal question.
        env.confirm = [](QWidget *, const QString &) {
            return true;
        };
        // Errors are collected instead of shown; the tests count them, since one failure has to
        // give exactly one message.
        env.showError = [this](QWidget *, const QString &text) {
            errors << text;
        };
        env.showInformation = [this](QWidget *, const QString &text) {
            information << text;
        };
        env.transferSilence = silence;
        // Left unset for the test of the real file dialog, which then gets the dialog's own
        // behaviour.
        if (!realSaveDialog) {
            env.chooseSaveFile = [this](QWidget *, const QString &, const QString &proposed) {
                proposedName = proposed;
                return chosenFile;
            };
        }
        env.chooseOpenFile = [this](QWidget *, const QString &) {
            return chosenFile;
        };
        env.mailProgram = mailProgram;
        env.serviceMailAddress = QStringLiteral("service@example.org");
        env.versionText = QStringLiteral("1.4.0 Build 144");
        env.windowSettings = windowSettings;
        return std::make_unique<TdlgEditVeridaneProperties>(std::move(env));
    }

    // A wrong name adds a failure that gives the name. The test is not stopped by it, and the null
    // pointer goes back to the caller.
    template<class W>
    static W *child(QWidget &dialog, const char *name)
    {
        W *widget = dialog.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Types the label of the first timer row in edit mode, then leaves edit mode without a
    // save, which writes the labels in the dialog's transaction.
    void typeTimerLabel(TdlgEditVeridaneProperties &dialog, const QString &text)
    {
        child<QPushButton>(dialog, "btnEditPropertys")->click();
        SettingsTableModel &timer = dialog.model(dialog.tables().timer);
        const int label = *dialog.tables().timer.columnIndex(QStringLiteral("Bezeichnung"));
        // ASSERT leaves this helper alone; the calling test carries on after the failure.
        ASSERT_TRUE(timer.setData(timer.index(0, label), text));
        child<QPushButton>(dialog, "btnCancelPropterys")->click();
    }

    // Starts a new transaction on the fixture's direct connection: uncommitted work of the dialog
    // is not visible here, and the call works while the proxy is down. The rows come newest first.
    std::vector<SnapshotRow> storedRows(int device)
    {
        fb::Transaction tr = fixture.database().begin();
        return SnapshotStore(tr).snapshots(device);
    }

    TestDatabase fixture;
    fb::Database *database = nullptr; // the fixture's unless a test sets another
    // The dialog gets a pointer to this list, so a test can change a device's state while the
    // dialog is open.
    TVeridanesList<desktop::RVeridane> devices;
    // The row as stored by the setup, kept as the reference for comparing whole rows later.
    SnapshotRow downloaded;
    QStringList sent;
    QStringList errors;
    QStringList information;
    QString chosenFile;
    QString proposedName;
    bool realSaveDialog = false;
    QString mailProgram = QStringLiteral("xdg-email");
    QTemporaryDir scratch;
    // Empty unless a test is about the window's place and size.
    std::shared_ptr<QSettings> windowSettings;
};

TEST_F(EditorDialog, ShowsTheNewestSnapshotOfTheFirstDevice)
{
    auto dialog = open();
    EXPECT_EQ(dialog->veridaneId(), 1);
    ASSERT_EQ(dialog->snapshots().size(), 1u);
    // Follows from the Sensorart byte the setup wrote for the first process of sensor 1: it
    // decides the kind text and also the caption of the day column.
    EXPECT_EQ(dialog->tables().sensorKindTexts[0], QStringLiteral("pH"));
    EXPECT_EQ(dialog->tables().sensors[0].column(QStringLiteral("Sommer_Tag")).caption,
              QStringLiteral("pH am Tag"));
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnEditPropertys")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnPropertiesDownload")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnPropertiesUpload")->isEnabled());
    EXPECT_TRUE(errors.isEmpty());

    // Device B has no snapshot: nothing to show, edit or export; import still possible.
    child<QComboBox>(*dialog, "cbVeridane")->setCurrentIndex(1);
    // Setting the index by code fires the same change signal as a choice by the user, so the
    // dialog has switched by the time the call returns.
    EXPECT_EQ(dialog->veridaneId(), 2);
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnEditPropertys")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnExport")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnImport")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnPropertiesDownload")->isEnabled());
}

TEST_F(EditorDialog, EditSaveStoresANewEditedRowWithTheChangedSetPoint)
{
    auto dialog = open();
    // The model object stays the same over the change of mode; the reference taken while browsing
    // is used again for editing.
    SettingsTableModel &sensor = dialog->model(dialog->tables().sensors[0]);
    const int column = *dialog->tables().sensors[0].columnIndex(QStringLiteral("Sommer_Tag"));
    EXPECT_FALSE(sensor.setData(sensor.index(0, column), 7.25)); // browsing is read-only

    child<QPushButton>(*dialog, "btnEditPropertys")->click();
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Editing);
    ASSERT_TRUE(sensor.setData(sensor.index(0, column), 7.25));
    child<QPushButton>(*dialog, "btnSavePropterys")->click();
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // Committed by the save: another transaction sees it.
    const std::vector<SnapshotRow> rows = storedRows(1);
    // Two rows, because a save adds a row and leaves its source alone. The edited one carries the
    // present time as its key and so comes first.
    ASSERT_EQ(rows.size(), 2u);
    const SnapshotRow &edited = rows[0];
    EXPECT_EQ(edited.status.toInt(), 1);
    EXPECT_EQ(edited.bemerkungen,
              QStringLiteral("Datensatz geändert: Quelldatensatz 03.02.2025 14:05:06"));
    EXPECT_EQ(rows[1], downloaded);
    const rRegelDataV27I image = DecodeControlData(edited.controlData, SettingsLayout::V27I);
    // The expected image is the downloaded one with a single field changed. Comparing the whole
    // record shows that the save touched nothing else; 7.25 has an exact float form, so no
    // rounding gets in the way.
    rRegelDataV27I expected = DecodeControlData(downloaded.controlData, SettingsLayout::V27I);
    expected.setSingle(*RegelDataBlocks::WerteRegelungAt(1, 1) + rWerteRegelung::Sommer_Tag, 7.25f);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(edited.socketData, downloaded.socketData);
    // The stored row is the focused one.
    EXPECT_EQ(dialog->focusedSnapshot()->key(), edited.key());
}

TEST_F(EditorDialog, LabelsOfOneDeviceNeverLandOnAnother)
{
    auto dialog = open();
    child<QPushButton>(*dialog, "btnEditPropertys")->click();
    SettingsTableModel &timer = dialog->model(dialog->tables().timer);
    const int label = *dialog->tables().timer.columnIndex(QStringLiteral("Bezeichnung"));
    ASSERT_TRUE(timer.setData(timer.index(0, label), QStringLiteral("Licht; O'Neill")));
    // `setText` does not count as typing for a line edit. The key press after it does, and its
    // letter is why the stored text ends in "x".
    child<QLineEdit>(*dialog, "remark3")->setText(QStringLiteral("Becken links"));
    QTest::keyClick(child<QLineEdit>(*dialog, "remark3"), Qt::Key_X);
    // The order matters: leaving edit mode writes the labels for device 1, then the device
    // changes, and OK commits last. Labels written with the device chosen at the time of OK would
    // land on device 2.
    child<QPushButton>(*dialog, "btnCancelPropterys")->click();
    child<QComboBox>(*dialog, "cbVeridane")->setCurrentIndex(1);
    child<QPushButton>(*dialog, "btnOK")->click();

    fb::Transaction tr = fixture.database().begin();
    SnapshotStore store(tr);
    // Timer labels are stored under group 105 with rows counted from 1, so model row 0 becomes row
    // 1; the remark is group 3, row 0.
    EXPECT_EQ(store.label(1, 105, 1), QStringLiteral("Licht; O'Neill"));
    EXPECT_EQ(store.label(1, 3, 0), QStringLiteral("Becken linksx"));
    EXPECT_TRUE(store.labels(2).isEmpty());
}

TEST_F(EditorDialog, ClosingWithoutOkRollsBack)
{
    auto dialog = open();
    child<QPushButton>(*dialog, "btnEditPropertys")->click();
    SettingsTableModel &timer = dialog->model(dialog->tables().timer);
    const int label = *dialog->tables().timer.columnIndex(QStringLiteral("Bezeichnung"));
    ASSERT_TRUE(timer.setData(timer.index(0, label), QStringLiteral("weg")));
    child<QPushButton>(*dialog, "btnCancelPropterys")->click(); // stores the label, uncommitted
    // Closes the dialog the way Cancel does, which has to undo the label written a moment ago.
    dialog->reject();

    fb::Transaction tr = fixture.database().begin();
    EXPECT_TRUE(SnapshotStore(tr).labels(1).isEmpty());
}

TEST_F(EditorDialog, DownloadRequestProgressAndFinish)
{
    auto dialog = open();
    child<QPushButton>(*dialog, "btnPropertiesDownload")->click();
    // The request names the device and the command; the third field stays empty because a download
    // has no snapshot to name yet.
    EXPECT_EQ(sent, QStringList{QStringLiteral("1,DownloadConfig,;")});
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Transferring);
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnOK")->isEnabled());

    // Full progress is 13026, so 6513 gives 50 percent. The much larger number after it shows that
    // the bar stops at 100.
    dialog->RefreshProgress(6513);
    EXPECT_EQ(child<QProgressBar>(*dialog, "cxpbUpDownload")->value(), 50);
    dialog->RefreshProgress(1000000);
    EXPECT_EQ(child<QProgressBar>(*dialog, "cxpbUpDownload")->value(), 100);

    // The service stores a new snapshot and tells the editor.
    {
        fb::Transaction tr = fixture.database().begin();
        SnapshotRow fresh = downloaded;
        // The time is part of the key, so the new row needs another one; a day later also makes it
        // the newest, which is the row the dialog should focus.
        fresh.gespeichertAm = downloaded.gespeichertAm.addDays(1);
        SnapshotStore(tr).insert(fresh);
        tr.commit();
    }
    // The refresh arrives while the transfer still runs and must load the new row; it is the
    // finish message that returns the dialog to browsing.
    dialog->RefreshItems();
    dialog->FinishCommunication();
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnOK")->isEnabled());
    ASSERT_EQ(dialog->snapshots().size(), 2u);
    EXPECT_EQ(dialog->focusedSnapshot()->gespeichertAm, downloaded.gespeichertAm.addDays(1));
}

TEST_F(EditorDialog, DispatcherNotificationsReachTheEditor)
{
    auto dialog = open();
    // Works on the same device list as the dialog, so a change of state made below is seen by
    // both.
    desktop::TMessageDispatcher dispatcher(devices);
    bindEditorToDispatcher(*dialog, dispatcher);
    child<QPushButton>(*dialog, "btnPropertiesDownload")->click();
    // The signals are emitted by the test in place of incoming messages; from here on the path
    // through the binding is the real one. 13026 is the full amount, hence 100.
    emit dispatcher.RefreshProgressPropertyEditor(13026);
    EXPECT_EQ(child<QProgressBar>(*dialog, "cxpbUpDownload")->value(), 100);
    emit dispatcher.FinishCommunication();
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);

    // The device goes offline: the next list refresh disables the transfer buttons.
    desktop::RVeridane device = devices.GetVeridane(0);
    device.State = QStringLiteral("Offline");
    devices.Delete(0);
    devices.Add(device);
    emit dispatcher.RefreshListViewNow();
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnPropertiesDownload")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnPropertiesUpload")->isEnabled());
}

TEST_F(EditorDialog, UploadCommitsFirstAndNamesTheSnapshot)
{
    auto dialog = open();
    child<QPushButton>(*dialog, "btnPropertiesUpload")->click();
    // The snapshot is named by its time to the millisecond, because the time together with the
    // device is its key.
    EXPECT_EQ(sent, QStringList{QStringLiteral("1,UploadConfig,03.02.2025 14:05:06.000;")});
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Transferring);
}

TEST_F(EditorDialog, WatchdogEndsATransferTheServiceNeverAnswers)
{
    // A short silence lets the test see the timeout itself rather than wait for the default of 30
    // seconds.
    auto dialog = open(std::chrono::milliseconds(300));
    child<QPushButton>(*dialog, "btnPropertiesDownload")->click();
    ASSERT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Transferring);
    // The wait runs the event loop, which the watchdog needs to fire. The limit of ten seconds is
    // generous for slow machines and is not reached in a normal run.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog->mode() == TdlgEditVeridaneProperties::Mode::Browsing; }, 10000));
    // The user gets one message, and the button is offered again for another try.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnPropertiesDownload")->isEnabled());
}

TEST_F(EditorDialog, AnswersOfOtherTransfersDoNotReloadWhileEditing)
{
    auto dialog = open();
    child<QPushButton>(*dialog, "btnEditPropertys")->click();
    SettingsTableModel &timer = dialog->model(dialog->tables().timer);
    const int column = *dialog->tables().timer.columnIndex(QStringLiteral("Aus_Proz"));
    // An unsaved edit serves as the marker: had the refresh reloaded the tables, 42 would be
    // replaced by the stored value.
    ASSERT_TRUE(timer.setData(timer.index(2, column), 42));
    dialog->RefreshItems();
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Editing);
    EXPECT_EQ(dialog->tables().timer.value(2, QStringLiteral("Aus_Proz")).toInt(), 42);
}

TEST_F(EditorDialog, BadSizeSnapshotIsNotStoredAndTheUserIsTold)
{
    {
        fb::Transaction tr = fixture.database().begin();
        // Needs no WHERE, since the setup stored a single snapshot. 100 is the status of a
        // snapshot whose data has the wrong size.
        tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET STATUS = 100"));
        tr.commit();
    }
    auto dialog = open();
    child<QPushButton>(*dialog, "btnEditPropertys")->click();
    child<QPushButton>(*dialog, "btnSavePropterys")->click();
    // The user is told through the information box, not an error box, and the number of stored
    // rows does not change.
    EXPECT_EQ(information.size(), 1);
    EXPECT_EQ(storedRows(1).size(), 1u);
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);
}

// A snapshot the save does not store (STATUS 100) still ends edit mode like any
// save: what else the user did in the dialog is committed.
TEST_F(EditorDialog, SaveOfASnapshotThatIsNotStoredStillCommits)
{
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET STATUS = 100"));
        tr.commit();
    }
    auto dialog = open();
    QTest::mouseClick(child<QPushButton>(*dialog, "btnEditPropertys"), Qt::LeftButton);
    // The remark belongs to the device and not to the snapshot, so it has to be stored even when
    // the snapshot is not.
    QLineEdit *remark = child<QLineEdit>(*dialog, "remark3");
    remark->setFocus();
    // Typed as keys into the focused field so that the dialog takes it for user input.
    QTest::keyClicks(remark, QStringLiteral("Becken rechts"));
    QTest::mouseClick(child<QPushButton>(*dialog, "btnSavePropterys"), Qt::LeftButton);

    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);
    EXPECT_EQ(information.size(), 1);
    EXPECT_EQ(storedRows(1).size(), 1u);
    fb::Transaction tr = fixture.database().begin();
    EXPECT_EQ(SnapshotStore(tr).label(1, 3, 0), QStringLiteral("Becken rechts"));
}

// In edit mode only the layout, save and cancel-edit take input: nothing may delete, replace or
// send the snapshot being edited.
TEST_F(EditorDialog, EditModeDisablesEverythingButTheLayout)
{
    auto dialog = open();
    QTest::mouseClick(child<QPushButton>(*dialog, "btnEditPropertys"), Qt::LeftButton);
    // Includes the device choice and the snapshot list, since choosing another entry would replace
    // the tables under the user's edit.
    for (const char *name :
         {"btnEditPropertys", "btnExport", "btnImport", "btnEmail", "btnDelete", "btnOK",
          "btnPrint", "btnPropertiesDownload", "btnPropertiesUpload", "cbVeridane", "grDevice"}) {
        EXPECT_FALSE(child<QWidget>(*dialog, name)->isEnabled()) << name;
    }
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnSavePropterys")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnCancelPropterys")->isEnabled());

    // Tries the ways around the disabled state, a click on the button and a key combination with
    // Alt; both have to leave the snapshot and the mode alone.
    QTest::mouseClick(child<QPushButton>(*dialog, "btnDelete"), Qt::LeftButton);
    QTest::keyClick(dialog.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(dialog->snapshots().size(), 1u);
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Editing);

    QTest::mouseClick(child<QPushButton>(*dialog, "btnCancelPropterys"), Qt::LeftButton);
    // Leaving edit mode must hand the controls back, or the dialog could not be closed with OK any
    // more.
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnDelete")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*dialog, "btnOK")->isEnabled());
}

TEST_F(EditorDialog, UnknownFirmwareHidesTheLayout)
{
    {
        fb::Transaction tr = fixture.database().begin();
        // Changes the firmware type of the stored row to one the editor has no layout for; it must
        // be committed before the dialog opens and reads it.
        tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET FW_TYP = 1"));
        tr.commit();
    }
    auto dialog = open();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnEditPropertys")->isEnabled());
    // The dialog itself is not shown here, so `isVisible` would be false in any case.
    // `isVisibleTo` tells whether the layout would appear together with the dialog.
    EXPECT_FALSE(child<QWidget>(*dialog, "dxLayoutControl")->isVisibleTo(dialog.get()));
}

TEST_F(EditorDialog, ExportThenImportGivesTheSameRowAsAnImport)
{
    auto dialog = open();
    // The same path answers both questions: the export writes this file and the import further
    // down reads it.
    chosenFile = scratch.filePath(QStringLiteral("export.xml"));
    child<QPushButton>(*dialog, "btnExport")->click();
    EXPECT_TRUE(proposedName.startsWith(QStringLiteral("Veridanekonfig_")));
    ASSERT_TRUE(QFile::exists(chosenFile));
    EXPECT_EQ(information.size(), 1);

    // Imported for device B; uncommitted until OK.
    child<QComboBox>(*dialog, "cbVeridane")->setCurrentIndex(1);
    child<QPushButton>(*dialog, "btnImport")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dialog->snapshots().size(), 1u);
    const SnapshotRow imported = dialog->snapshots()[0];
    // An import belongs to the device chosen in the dialog, not to the one the file was exported
    // from.
    EXPECT_EQ(imported.veridaneId, 2);
    // The status tells the origin of a row: 0 for the download of the setup, 1 for an edited row,
    // 2 for an import.
    EXPECT_EQ(imported.status.toInt(), 2);
    EXPECT_EQ(imported.bemerkungen, QStringLiteral("Dateiimportiert"));
    EXPECT_EQ(imported.controlData, downloaded.controlData);
    EXPECT_EQ(imported.socketData, downloaded.socketData);
    EXPECT_EQ(imported.firmware, downloaded.firmware);
    // The dialog already lists the import, but for another transaction it does not exist before
    // OK.
    EXPECT_TRUE(storedRows(2).empty());
    child<QPushButton>(*dialog, "btnOK")->click();
    EXPECT_EQ(storedRows(2).size(), 1u);
}

// Runs the deletion twice, first given up and then confirmed. The inner block destroys the first
// dialog before the row is looked at.
TEST_F(EditorDialog, DeletedSnapshotIsGoneAfterOkOnly)
{
    {
        auto dialog = open();
        child<QPushButton>(*dialog, "btnDelete")->click();
        // The list follows the dialog's own transaction, so the row disappears there before
        // anything is committed.
        EXPECT_TRUE(dialog->snapshots().empty());
        EXPECT_FALSE(child<QPushButton>(*dialog, "btnEditPropertys")->isEnabled());
        dialog->reject();
    }
    EXPECT_EQ(storedRows(1).size(), 1u);
    auto dialog = open();
    child<QPushButton>(*dialog, "btnDelete")->click();
    child<QPushButton>(*dialog, "btnOK")->click();
    EXPECT_TRUE(storedRows(1).empty());
}

// The link drops and the server still answers: a refresh takes the link up again at once.
TEST_F(EditorDialog, DroppedLinkIsTakenUpAgainByARefresh)
{
    auto dialog = open();
    // Cuts the connection on this side alone, while the dialog's transaction is open; the server
    // remains reachable.
    fixture.database().abort();
    dialog->RefreshItems();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog->snapshots().size(), 1u);
}

// While the database is away a refresh says so, in the program's words, and is not thrown;
// once it is back the device choice and the snapshots work at once.
TEST_F(EditorDialog, LostDatabaseIsShownNotThrownAndTheNextChoiceWorks)
{
    testing_support::DatabaseBehindProxy server(fixture);
    // Has to be set before `open()`, which copies the pointer into the dialog's environment.
    database = &server.database;
    // Declared after the proxy, so the dialog is destroyed first and its database outlives it.
    auto dialog = open();
    server.proxy.down();
    dialog->RefreshItems();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Verbindung zur Datenbank")))
        << errors.first().toStdString();
    server.proxy.up();
    // A combo box reports a change just when the index differs, so going to device 2 and back
    // makes it load device 1 again.
    child<QComboBox>(*dialog, "cbVeridane")->setCurrentIndex(1);
    child<QComboBox>(*dialog, "cbVeridane")->setCurrentIndex(0);
    // Still the one error from before: neither of the two choices may add another.
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog->snapshots().size(), 1u);
    dialog->reject();
}

// While the database is away neither a refresh nor the choice of another device empties the
// list, which would look as if the snapshots were deleted; once it is back the choice works.
TEST_F(EditorDialog, LostDatabaseKeepsTheSnapshotListAsItWas)
{
    testing_support::DatabaseBehindProxy server(fixture);
    database = &server.database;
    auto dialog = open();
    dialog->show();
    auto *devicesBox = child<QComboBox>(*dialog, "cbVeridane");
    ASSERT_EQ(dialog->snapshots().size(), 1u);
    server.proxy.down();
    // Fails and is reported, which is the first of the two errors counted below.
    dialog->RefreshItems();
    EXPECT_EQ(dialog->snapshots().size(), 1u);
    devicesBox->setCurrentIndex(1);
    EXPECT_EQ(errors.size(), 2) << errors.join(QLatin1Char('\n')).toStdString();
    // The choice jumps back to device 1 because its snapshots are still listed; the box and the
    // list must not name different devices.
    EXPECT_EQ(devicesBox->currentIndex(), 0);
    EXPECT_EQ(dialog->veridaneId(), 1);
    ASSERT_EQ(dialog->snapshots().size(), 1u);
    EXPECT_EQ(dialog->snapshots()[0], downloaded);
    // The visible table is checked besides the data behind it, since it could have been emptied on
    // its own.
    EXPECT_EQ(child<QTableWidget>(*dialog, "grDevice")->rowCount(), 1);

    server.proxy.up();
    // The same choice as the failed one; it now works and adds no error.
    devicesBox->setCurrentIndex(1);
    EXPECT_EQ(errors.size(), 2) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog->veridaneId(), 2);
    EXPECT_TRUE(dialog->snapshots().empty());
    devicesBox->setCurrentIndex(0);
    EXPECT_EQ(dialog->snapshots().size(), 1u);
    dialog->reject();
}

// The database goes away before a save: the dialog says so, stays in edit mode with the edit,
// and once the database is back the next save stores it.
TEST_F(EditorDialog, LostDatabaseAtSaveKeepsTheEditForAnotherTry)
{
    testing_support::DatabaseBehindProxy server(fixture);
    database = &server.database;
    auto dialog = open();
    dialog->show();
    SettingsTableModel &sensor = dialog->model(dialog->tables().sensors[0]);
    const int column = *dialog->tables().sensors[0].columnIndex(QStringLiteral("Sommer_Tag"));
    child<QPushButton>(*dialog, "btnEditPropertys")->click();
    ASSERT_TRUE(sensor.setData(sensor.index(0, column), 7.25));
    // The link goes down after the edit and before the save, so it is the save that runs into the
    // failure.
    server.proxy.down();
    child<QPushButton>(*dialog, "btnSavePropterys")->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Editing);
    // Read from the model, which is what the user still sees in the grid.
    EXPECT_EQ(sensor.index(0, column).data(Qt::EditRole).toDouble(), 7.25);
    // Reads past the proxy, so the stored rows can be counted while the dialog is cut off.
    EXPECT_EQ(storedRows(1).size(), 1u);

    server.proxy.up();
    // Nothing is typed again before the second click: the edit kept from the first try is what
    // gets stored.
    child<QPushButton>(*dialog, "btnSavePropterys")->click();
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);
    const std::vector<SnapshotRow> rows = storedRows(1);
    ASSERT_EQ(rows.size(), 2u);
    const rRegelDataV27I image = DecodeControlData(rows[0].controlData, SettingsLayout::V27I);
    EXPECT_EQ(image.single(*RegelDataBlocks::WerteRegelungAt(1, 1) + rWerteRegelung::Sommer_Tag),
              7.25f);
}

// The database goes away before OK or an upload: each says so, the dialog stays open and
// usable, and once the database is back the next try goes through.
TEST_F(EditorDialog, LostDatabaseAtOkOrUploadIsShownAndTriedAgain)
{
    // Both buttons commit and so fail in the same way. The order counts: OK sends nothing, so
    // `sent`, which is not cleared between the rounds, is still empty when the upload starts.
    for (const char *button : {"btnOK", "btnPropertiesUpload"}) {
        errors.clear();
        testing_support::DatabaseBehindProxy server(fixture);
        database = &server.database;
        auto dialog = open();
        dialog->show();
        server.proxy.down();
        child<QPushButton>(*dialog, button)->click();
        ASSERT_EQ(errors.size(), 1) << button;
        // The word tells the user that the work so far is kept, in contrast to the message after a
        // lost answer.
        EXPECT_TRUE(errors.first().contains(QStringLiteral("erhalten"))) << button;
        EXPECT_TRUE(dialog->isVisible()) << button;
        EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing) << button;
        // The upload commits before it sends; after a failed commit the service must not hear of a
        // snapshot it might not find.
        EXPECT_TRUE(sent.isEmpty()) << button;
        EXPECT_TRUE(child<QPushButton>(*dialog, button)->isEnabled()) << button;

        server.proxy.up();
        child<QPushButton>(*dialog, button)->click();
        EXPECT_EQ(errors.size(), 1) << button;
        // OK closes the dialog as accepted, while an upload leaves it open with its result unset.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, QLatin1String(button) == "btnOK");
        // One message after the upload's second try shows that the failed first try did not send
        // one later.
        EXPECT_EQ(sent.size(), QLatin1String(button) == "btnOK" ? 0 : 1);
        dialog.reset();
    }
}

// A label typed before the database went away is stored by the OK after it came back.
TEST_F(EditorDialog, LabelsOfAFailedOkAreStoredByTheNextOk)
{
    testing_support::DatabaseBehindProxy server(fixture);
    database = &server.database;
    auto dialog = open();
    dialog->show();
    typeTimerLabel(*dialog, QStringLiteral("Licht")); // stored, uncommitted
    server.proxy.down();
    child<QPushButton>(*dialog, "btnOK")->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(dialog->isVisible());

    // The label is not typed again. The lost connection took the open transaction with it, so the
    // next OK has to write the label once more before it commits.
    server.proxy.up();
    child<QPushButton>(*dialog, "btnOK")->click();
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    fb::Transaction tr = fixture.database().begin();
    EXPECT_EQ(SnapshotStore(tr).label(1, 105, 1), QStringLiteral("Licht"));
}

// Labels were written in the transaction; the server committed them but the answer to OK never
// came, and the user closes the dialog: every label row is as before the dialog, a changed one
// has its old text and the rows the dialog added are gone.
TEST_F(EditorDialog, CancelAfterALostAnswerToOkPutsTheLabelsBack)
{
    {
        // An older text for the same label makes the test cover a changed row as well as added
        // ones.
        fb::Transaction tr = fixture.database().begin();
        SnapshotStore(tr).storeLabel(1, 105, 1, QStringLiteral("Alt"));
        tr.commit();
    }
    // "group/row=text" of every label row of the device, as stored.
    const auto labelRows = [this] {
        // Reads the rows themselves and not just the texts, so that a row left behind with an
        // empty or null label is noticed.
        fb::Transaction tr = fixture.database().begin();
        const QHash<QPair<int, int>, QVariant> rows = SnapshotStore(tr).labelRows(1);
        QStringList texts;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            texts << QStringLiteral("%1/%2=%3")
                         .arg(it.key().first)
                         .arg(it.key().second)
                         .arg(fb::isNull(it.value()) ? QStringLiteral("null")
                                                     : it.value().toString());
        }
        // The hash has no fixed order; sorting makes two readings comparable as one string.
        texts.sort();
        return texts.join(QLatin1Char(' ')).toStdString();
    };
    const std::string before = labelRows();
    ASSERT_EQ(before, "105/1=Alt");
    testing_support::DatabaseBehindProxy server(fixture);
    database = &server.database;
    auto dialog = open();
    dialog->show();
    typeTimerLabel(*dialog, QStringLiteral("Licht")); // stored, uncommitted
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The click goes through to the server, which commits, but the reply is cut off; the dialog
    // cannot know whether its work was stored.
    testing_support::LoseTheAnswer(server.proxy,
                                   [&] { child<QPushButton>(*dialog, "btnOK")->click(); });
    ASSERT_EQ(errors.size(), 1);
    // This message speaks of checking the outcome, since it would be wrong to claim that the work
    // was stored or that it was lost.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("geprüft"))) << errors.first().toStdString();
    // Looks for the one label instead of comparing the whole string, as the dialog may have
    // written further label rows.
    EXPECT_NE(labelRows().find("105/1=Licht"), std::string::npos); // done on the server

    server.proxy.up();
    // By now a rollback alone would undo nothing, because the server has committed. The dialog has
    // to find that out and write the old state back.
    dialog->close();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(labelRows(), before);
}

// An import made before the database went away is kept, listed again once it is back, and
// stored by OK; the user is told it is kept.
TEST_F(EditorDialog, ImportIsKeptOverALostDatabaseAndStoredByOk)
{
    testing_support::DatabaseBehindProxy server(fixture);
    database = &server.database;
    auto dialog = open();
    dialog->show();
    chosenFile = scratch.filePath(QStringLiteral("export.xml"));
    child<QPushButton>(*dialog, "btnExport")->click();
    // The file exported from device 1 is imported for device 2, whose list is empty, so the import
    // is its single entry.
    child<QComboBox>(*dialog, "cbVeridane")->setCurrentIndex(1);
    child<QPushButton>(*dialog, "btnImport")->click();
    ASSERT_EQ(dialog->snapshots().size(), 1u);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    server.proxy.down();
    child<QPushButton>(*dialog, "btnOK")->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("erhalten")))
        << errors.first().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(storedRows(2).empty());

    server.proxy.up();
    // The transaction that held the import is gone, so a plain reload would show an empty list;
    // the kept import has to be applied again first.
    dialog->RefreshItems();
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dialog->snapshots().size(), 1u); // still held for OK
    child<QPushButton>(*dialog, "btnOK")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const std::vector<SnapshotRow> rows = storedRows(2);
    ASSERT_EQ(rows.size(), 1u);
    // The image comes through the repeated write unchanged.
    EXPECT_EQ(rows[0].controlData, downloaded.controlData);
}

// The server deleted the snapshot but the answer to OK never came. OK again closes without a
// second try failing; Cancel instead puts the snapshot back as it was.
TEST_F(EditorDialog, LostAnswerToOkIsResolvedOnTheNextClick)
{
    for (const bool okAgain : {true, false}) {
        // Names the round in a failure message, since both rounds run the same lines.
        SCOPED_TRACE(okAgain ? "OK again" : "Cancel");
        errors.clear();
        testing_support::DatabaseBehindProxy server(fixture);
        database = &server.database;
        auto dialog = open();
        dialog->show();
        child<QPushButton>(*dialog, "btnDelete")->click();
        ASSERT_TRUE(dialog->snapshots().empty());
        testing_support::LoseTheAnswer(server.proxy,
                                       [&] { child<QPushButton>(*dialog, "btnOK")->click(); });
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(QStringLiteral("geprüft")))
            << errors.first().toStdString();
        EXPECT_TRUE(dialog->isVisible());
        // Checked past the proxy: the deletion is committed although the dialog was told nothing.
        EXPECT_TRUE(storedRows(1).empty()); // done on the server all the same

        server.proxy.up();
        if (okAgain) {
            // The row is already gone, so deleting it a second time would find nothing. The dialog
            // must recognise its first try as done and close as accepted.
            child<QPushButton>(*dialog, "btnOK")->click();
        } else {
            dialog->close(); // the window's close button: no OK
        }
        EXPECT_EQ(dialog->result(), okAgain ? QDialog::Accepted : QDialog::Rejected);
        // Resolving the outcome happens without another message; the count stays at the one from
        // the lost answer.
        EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        const std::vector<SnapshotRow> rows = storedRows(1);
        if (okAgain) {
            EXPECT_TRUE(rows.empty());
            // Stores the row again for the second round, which starts by deleting it.
            fb::Transaction tr = fixture.database().begin();
            SnapshotStore(tr).insert(downloaded);
            tr.commit();
        } else {
            ASSERT_EQ(rows.size(), 1u);
            // Compares the whole row, so its key, status and remark have to come back as well as
            // the data.
            EXPECT_EQ(rows[0], downloaded);
        }
        dialog.reset();
    }
}

TEST_F(EditorDialog, PlaceAndSizeAreKept)
{
    // Kept in a file of the test's own folder, so the user's real settings are neither read nor
    // changed. Both dialogs share this object.
    windowSettings = std::make_shared<QSettings>(scratch.filePath(QStringLiteral("window.ini")),
                                                 QSettings::IniFormat);
    {
        auto dialog = open();
        // The geometry is written by the time the block has destroyed the dialog, so the value can
        // be checked right after it.
        dialog->setGeometry(40, 30, 700, 500);
    }
    EXPECT_EQ(windowSettings->value(QStringLiteral("dlgVeridaneProperties/Width")).toInt(), 700);
    auto dialog = open();
    // The second dialog finds the stored 700 by 500 and opens with it.
    EXPECT_EQ(dialog->geometry().size(), QSize(700, 500));
}

TEST_F(EditorDialog, UploadOfAnImportCommitsItFirstSoTheServiceFindsIt)
{
    auto dialog = open();
    chosenFile = scratch.filePath(QStringLiteral("export.xml"));
    child<QPushButton>(*dialog, "btnExport")->click();
    // Imported for the same device, so the list grows from one to two and the import takes the
    // focus.
    child<QPushButton>(*dialog, "btnImport")->click();
    ASSERT_EQ(dialog->snapshots().size(), 2u);
    // Taken as a copy before the upload, because the dialog may reload its list afterwards.
    const SnapshotRow imported = *dialog->focusedSnapshot();
    EXPECT_EQ(imported.status.toInt(), 2);
    EXPECT_EQ(storedRows(1).size(), 1u);

    child<QPushButton>(*dialog, "btnPropertiesUpload")->click();
    // The import's time was given while the test ran, so the expected message is built from it and
    // not written out.
    EXPECT_EQ(sent, QStringList{UploadConfigMessage(1, imported.gespeichertAm)});
    // The service reads the snapshot over its own connection and could not find a row that was
    // still uncommitted.
    EXPECT_EQ(storedRows(1).size(), 2u);
}

TEST_F(EditorDialog, UploadOfAForeignRowWithWrongSizesIsRefused)
{
    {
        fb::Transaction tr = fixture.database().begin();
        // STATUS 2 is what an import with proper sizes gets, so the status gives no hint here; the
        // upload has to look at the sizes themselves.
        tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET STATUS = 2, CONTROL_DATA = ?"),
                   {downloaded.controlData.left(12786)});
        tr.commit();
    }
    auto dialog = open();
    child<QPushButton>(*dialog, "btnPropertiesUpload")->click();
    // Refused before anything goes out: one error, no message, and no change to the transfer mode.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);
}

TEST_F(EditorDialog, TamperedImportIsRefused)
{
    auto dialog = open();
    chosenFile = scratch.filePath(QStringLiteral("bad.xml"));
    QFile file(chosenFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed XML with the expected outer elements but no data besides the firmware, so it is
    // the content that has to be rejected and not the syntax.
    file.write("<Veridanekonfiguration><Datensatz><FIRMWARE>x</FIRMWARE></Datensatz>"
               "</Veridanekonfiguration>");
    // Closing writes the buffered text out before the dialog opens the file.
    file.close();
    child<QPushButton>(*dialog, "btnImport")->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(dialog->snapshots().size(), 1u);
}

// A file of a known layout whose image is two characters short: kept as STATUS 100, shown
// as such, and never sent to the service.
TEST_F(EditorDialog, ImportWithOtherSizesIsStatus100AndCannotBeUploaded)
{
    auto dialog = open();
    chosenFile = scratch.filePath(QStringLiteral("export.xml"));
    child<QPushButton>(*dialog, "btnExport")->click();
    QFile file(chosenFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    // The image stands in the file exactly as it is stored, so it can be found by its text. The
    // check below guards the cut: a search without a hit gives -1.
    const qsizetype image = xml.indexOf(downloaded.controlData);
    ASSERT_GE(image, 0);
    xml.remove(image, 2);
    // Truncating is needed because the new text is shorter; the end of the old one would otherwise
    // remain behind it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    file.close();

    child<QPushButton>(*dialog, "btnImport")->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dialog->snapshots().size(), 2u);
    const SnapshotRow imported = *dialog->focusedSnapshot();
    EXPECT_EQ(imported.status.toInt(), 100);
    // The data is kept at its odd length and neither filled up nor cut further, so what the file
    // held can still be looked at.
    EXPECT_EQ(imported.controlData.size(), downloaded.controlData.size() - 2);

    child<QPushButton>(*dialog, "btnPropertiesUpload")->click();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Browsing);
    if (child<QPushButton>(*dialog, "btnPropertiesUpload")->isEnabled()) {
        EXPECT_EQ(errors.size(), 1); // refused with a box when the button is offered at all
    }
}

TEST_F(EditorDialog, PrintToPdfHoldsEveryTable)
{
    auto dialog = open();
    const QString pdf = scratch.filePath(QStringLiteral("report.pdf"));
    // Prints straight to a file, which needs neither a printer nor a print dialog.
    ASSERT_TRUE(dialog->printToPdf(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // A PDF starts with this mark. The size below only rules out a nearly empty document; the
    // content is checked through its text.
    EXPECT_TRUE(content.startsWith("%PDF"));
    EXPECT_GT(content.size(), 10000);

    // The text of the pages: every table's heading, and the columns of the pH input.
    QProcess text;
    // An external program that must be installed where the tests run; the final "-" makes it write
    // the text to standard output.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000)) << text.errorString().toStdString();
    ASSERT_EQ(text.exitCode(), 0);
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    // Sensor 1 is looked for with its kind because the setup fixed it as pH, which also gives the
    // two pH captions at the end of the list.
    QStringList headings{
        QStringLiteral("Einstellungen"),       QStringLiteral("System"),
        QStringLiteral("Strömungssimulation"), QStringLiteral("Tag / Nacht Simulation"),
        QStringLiteral("Mondphase"),           QStringLiteral("Futterpause"),
        QStringLiteral("Lichtfunktion"),       QStringLiteral("Startzeit"),
        QStringLiteral("Zeitschaltuhr"),       QStringLiteral("Intervall"),
        QStringLiteral("Steckdosen"),          QStringLiteral("Sensor 1: pH"),
        QStringLiteral("pH am Tag"),           QStringLiteral("unterer Alarm")};
    // The kinds of the other sensors come from the generated record, so just their numbers are
    // expected.
    for (int s = 2; s <= 8; ++s)
        headings << QStringLiteral("Sensor %1").arg(s);
    for (const QString &heading : headings)
        EXPECT_TRUE(pages.contains(heading)) << heading.toStdString();
}

TEST_F(EditorDialog, MailHandsTheMailProgramSubjectAndAnExistingAttachment)
{
    // Takes the place of the real mail program and writes down what it was called with, so no mail
    // is sent.
    const testing_support::RecordingMailProgram standIn(scratch.path());
    mailProgram = standIn.program();

    QString folder;
    {
        auto dialog = open();
        child<QPushButton>(*dialog, "btnEmail")->click();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        // The program runs as a process of its own, and its notes are complete some time after the
        // click.
        ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.ran(); }, 20000));
        const QStringList lines = standIn.lines();
        // Subject and address are made from the version text and service address given in
        // `open()`.
        EXPECT_TRUE(lines.contains(QStringLiteral("Vyk-Veridane-Visual V1.4.0 Build 144")));
        EXPECT_TRUE(lines.contains(QStringLiteral("service@example.org")));
        // Noted by the called program itself, so the attachment was there at the moment it was
        // needed.
        EXPECT_TRUE(lines.contains(QStringLiteral("attachment-exists")));
        // Copied out of the dialog, because the check that the folder is removed comes after the
        // dialog's end.
        folder = dialog->mailFolder();
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Konfiguration-veridaneI V27 DE.xml")));
    }
    // Removed with the dialog, not before.
    EXPECT_FALSE(QDir(folder).exists());
}

// The mail program's result arrives later; the window stays usable while it runs.
TEST_F(EditorDialog, MailProgramResultIsWaitedForWithoutBlockingTheWindow)
{
    // The three outcomes: a normal end, an end with an exit code of its own, and a program that
    // cannot be started, which is reported as -1.
    const struct
    {
        int exitCode;
        bool missing;
        const char *error; // empty: none
    } cases[] = {
        {0, false, ""},
        {3, false, "Error sending mail (3)."},
        {0, true, "Error sending mail (-1)."},
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        // The called program waits until this file exists, so the test decides how long it runs.
        const QString release = folder.filePath(QStringLiteral("release"));
        const testing_support::RecordingMailProgram standIn(folder.path(), c.exitCode, release);
        mailProgram = c.missing ? folder.filePath(QStringLiteral("missing")) : standIn.program();
        errors.clear();
        auto dialog = open();
        QTest::mouseClick(child<QPushButton>(*dialog, "btnEmail"), Qt::LeftButton);
        if (!c.missing) {
            // The click has returned while the program still waits for its release.
            ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.ran(); }, 20000));
            EXPECT_TRUE(errors.isEmpty()) << c.exitCode;
            // Going into edit mode while the program is still waiting shows that the window takes
            // input in the meantime.
            QTest::mouseClick(child<QPushButton>(*dialog, "btnEditPropertys"), Qt::LeftButton);
            EXPECT_EQ(dialog->mode(), TdlgEditVeridaneProperties::Mode::Editing);
            // Opening for writing creates the empty file, which releases the program and lets its
            // exit code come back.
            QFile(release).open(QIODevice::WriteOnly);
        }
        // Tests the first character: an empty text stands for a case without an error.
        if (*c.error) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 20000)) << c.error;
            EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.error)});
        } else {
            // There is no event to wait for when nothing should happen, so a late error gets a
            // moment to show up.
            QTest::qWait(300);
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        }
        dialog->reject();
    }
}

// The real save dialog: it proposes the XML file and adds ".xml" to a name typed without it.
TEST_F(EditorDialog, ExportProposesAnXmlFileAndAddsItsExtension)
{
    // Has to be set before `open()`, which then leaves the file question to the dialog.
    realSaveDialog = true;
    auto dialog = open();
    QString proposed;
    // The click on export does not return while the file dialog is open, so the timer operates
    // that dialog from inside its event loop.
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The file dialog may not be up yet; the timer simply tries again 20 ms later.
        if (!files) {
            return;
        }
        // Stopped before the dialog is operated, so that a further tick cannot start the same
        // steps again.
        driver.stop();
        // The name field and the button box are found by the object names they have in Qt's own
        // file dialog.
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            // Without the expected field the dialog is cancelled, so the click on export returns
            // and the checks fail instead of the test hanging.
            files->reject();
            return;
        }
        proposed = name->text();
        // Typed keys would open the completer's popup, which takes the next click.
        name->setText(scratch.filePath(QStringLiteral("Becken")));
        auto *buttons = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!buttons || !buttons->button(QDialogButtonBox::Save)) {
            files->reject();
            return;
        }
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
    driver.start();
    // A way out when the steps above do not close the dialog: after 30 seconds the modal window
    // still open is closed, so the run can go on.
    QTimer::singleShot(30000, [] {
        if (QWidget *stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    // Returns once the timer has closed the file dialog; the checks below rely on that.
    QTest::mouseClick(child<QPushButton>(*dialog, "btnExport"), Qt::LeftButton);
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("Veridanekonfig_"))) << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".xml"))) << proposed.toStdString();
    EXPECT_TRUE(QFile::exists(scratch.filePath(QStringLiteral("Becken.xml"))));
    // The extension has to be added to the name, not a second file written beside it.
    EXPECT_FALSE(QFile::exists(scratch.filePath(QStringLiteral("Becken"))));
    EXPECT_EQ(information.size(), 1);
}

// Finds a caption through the field it belongs to, because the label's own text is what the test
// wants to check. A field without a label gives a text that matches no caption and reads well in a
// failure.
QString buddyText(QWidget &dialog, const char *editName)
{
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->buddy() && label->buddy()->objectName() == QLatin1String(editName))
            return label->text();
    }
    return QStringLiteral("(no label)");
}

TEST_F(EditorDialog, SnapshotInfoLabelsAreTranslated)
{
    // Created before the dialog and so destroyed after it; the language is switched before
    // `open()` so that the captions are built in English.
    desktop::TLanguage language(
        QDir(qEnvironmentVariable("VERIDANE_BIN_DIR")).filePath(QStringLiteral("Language")));
    ASSERT_TRUE(language.switchTo(QStringLiteral("EN")));
    auto dialog = open();
    EXPECT_EQ(buddyText(*dialog, "cxdeDatumZeit"), QStringLiteral("read from the device"));
    EXPECT_EQ(buddyText(*dialog, "cxteFirmwareversion"), QStringLiteral("Firmware version"));
    EXPECT_EQ(buddyText(*dialog, "cxteBemerkungen"), QStringLiteral("Remarks"));
}

// An empty text stands for a failed or unfinished conversion, so a caller has to rule it out
// before searching the text.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Light functions 1 and 2 are named, and point j of function k starts at 0k+4:0j.
class LightFunctionDialog : public EditorDialog
{
protected:
    void SetUp() override
    {
        // The base setup runs first: it stores the snapshot and fills `downloaded`, which is then
        // changed here.
        EditorDialog::SetUp();
        rRegelDataV27I image = DecodeControlData(downloaded.controlData, SettingsLayout::V27I);
        for (int k = 1; k <= 24; ++k) {
            const int element = *RegelDataBlocks::Lichtfunktion.at(k);
            for (int j = 1; j <= rLichtfunktion::PointCount; ++j) {
                // Start times are seconds of the day: function 2, point 12 gives 6 * 3600 + 12 *
                // 60 = 22320, which is 06:12. The functions from 3 on start at 0, so they cannot
                // be mistaken for the two under test.
                image.setSingle(element + *rLichtfunktion::Startzeit.at(j),
                                k <= 2 ? static_cast<float>((k + 4) * 3600 + j * 60) : 0.0f);
                // The same known percentage everywhere, so that a later 42 stands out.
                image.setByte(element + *rLichtfunktion::Ein_Proz.at(j), 10);
            }
        }
        // The reference row is updated along with the database, as the tests derive their expected
        // image from it.
        downloaded.controlData = EncodeControlData(image, SettingsLayout::V27I);
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET CONTROL_DATA = ?"),
                   {downloaded.controlData});
        SnapshotStore store(tr);
        // Light function labels are group 104 with the function's number as the row.
        store.storeLabel(1, 104, 1, QStringLiteral("Nachtlicht"));
        store.storeLabel(1, 104, 2, QStringLiteral("Morgenlicht"));
        tr.commit();
    }
};

TEST_F(LightFunctionDialog, EveryFunctionShowsItsPointsBeneathItExpanded)
{
    auto dialog = open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto *view = child<QTreeView>(*dialog, "grid_Lichtfunktion");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    const QAbstractItemModel *model = view->model();
    ASSERT_EQ(model->rowCount(), 24);
    int start = -1;
    // The column is found by its heading, so the test does not depend on the order of the columns.
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == QStringLiteral("Startzeit"))
            start = column;
    }
    ASSERT_GE(start, 0);
    EXPECT_FALSE(view->isColumnHidden(start));
    for (int k = 0; k < 24; ++k) {
        // Functions are the top rows of the tree, and the points are the children of a function's
        // first cell.
        const QModelIndex function = model->index(k, 0);
        EXPECT_TRUE(view->isExpanded(function)) << k;
        EXPECT_EQ(model->rowCount(function), 12) << k;
    }
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("Morgenlicht"));
    // Rows count from 0 and functions and points from 1: row 11 beneath row 1 is point 12 of
    // function 2, 06:12.
    EXPECT_TRUE(model->index(11, start, model->index(1, 0))
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("06:12")));

    // The user changes point 5 of function 2 in the grid and saves.
    QTest::mouseClick(child<QPushButton>(*dialog, "btnEditPropertys"), Qt::LeftButton);
    int on = -1;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == QStringLiteral("Ein [%]"))
            on = column;
    }
    ASSERT_GE(on, 0);
    const QModelIndex cell = model->index(4, on, model->index(1, 0));
    // The cell may lie outside the visible part; a click needs a position within the viewport.
    view->scrollTo(cell);
    const QPoint centre = view->visualRect(cell).center();
    // Clicks go to the viewport, which receives a view's mouse input, and not to the view itself.
    // The single click selects the cell and the double click opens its editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // If the focus were still on the view, no editor would have opened and the keys below would go
    // to the grid.
    ASSERT_NE(editor, view);
    // Selects the old text so that the typed digits replace it; otherwise they could be added to
    // the 10.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("42"));
    QTest::keyClick(editor, Qt::Key_Return); // commits through a queued call
    // Waits until the value has reached the model, as a save clicked earlier could miss it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell.data().toString() == QStringLiteral("42"); }));
    QTest::mouseClick(child<QPushButton>(*dialog, "btnSavePropterys"), Qt::LeftButton);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    const std::vector<SnapshotRow> rows = storedRows(1);
    ASSERT_EQ(rows.size(), 2u);
    const rRegelDataV27I saved = DecodeControlData(rows[0].controlData, SettingsLayout::V27I);
    rRegelDataV27I expected = DecodeControlData(downloaded.controlData, SettingsLayout::V27I);
    // Function 2 and point 5 counted from 1, the same cell as rows 1 and 4 in the tree. Comparing
    // the full record proves that no neighbouring point was changed.
    expected.setByte(*RegelDataBlocks::Lichtfunktion.at(2) + *rLichtfunktion::Ein_Proz.at(5), 42);
    EXPECT_EQ(saved, expected);
}

TEST_F(LightFunctionDialog, PrintoutShowsEachFunctionWithItsPointsBeneathIt)
{
    auto dialog = open();
    const QString pdf = scratch.filePath(QStringLiteral("light.pdf"));
    ASSERT_TRUE(dialog->printToPdf(pdf));
    const QString pages = pdfText(pdf);
    ASSERT_FALSE(pages.isEmpty());
    // The points are looked for beneath their function's name: the page header carries the
    // time of printing, which can read like a point.
    const qsizetype first = pages.indexOf(QStringLiteral("Nachtlicht"));
    ASSERT_GE(first, 0);
    // Searched from the first name onwards, which also checks that the functions are printed in
    // their order.
    const qsizetype second = pages.indexOf(QStringLiteral("Morgenlicht"), first);
    ASSERT_GT(second, first);
    // The text between the two names belongs to function 1, so a point found in it is printed
    // beneath the right function.
    const QString firstFunction = pages.mid(first, second - first);
    const QString secondFunction = pages.mid(second);
    // First and last point of function 1: 5 * 3600 plus 60 and plus 720 seconds.
    EXPECT_TRUE(firstFunction.contains(QStringLiteral("05:01"))) << firstFunction.toStdString();
    EXPECT_TRUE(firstFunction.contains(QStringLiteral("05:12"))) << firstFunction.toStdString();
    EXPECT_TRUE(secondFunction.contains(QStringLiteral("06:01"))) << secondFunction.toStdString();
}

} // namespace
