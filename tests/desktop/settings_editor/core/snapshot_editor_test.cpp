/*
 * Drives the snapshot editor against a test database and checks what it stored by reading the rows
 * back in separate transactions. Most tests follow the same path: choose a device, focus a row,
 * show it, then edit, save, import or delete, and end with a commit or a rollback. They start from
 * two rows that the fixture commits for device 1, a download the editor can show and an older one
 * it cannot. The later tests cut the editor's link to the database or change a row from a second
 * connection between the editor's read and its save.
 */
#include "database_behind_proxy.h"
#include "desktop/settings_editor/core/settings_table.h"
#include "desktop/settings_editor/core/snapshot_editor.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/editor_devices.h"
#include "shared/settings_image_test_data.h"
#include "test_environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace settings_editor;
using namespace SettingsVeridaneV26_V27I;
using testing_support::TestDatabase;

class SnapshotEditorTest : public ::testing::Test
{
protected:
    // Both rows are committed before a test builds its editor, so the editor's own transaction
    // finds them and a rollback in the test leaves them in place.
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        settings_editor_test::addTwoDevices(tr);
        SnapshotStore store(tr);
        const rRegelDataV27I image = settings_test::randomRecord<rRegelDataV27I>(3);
        downloaded.veridaneId = 1;
        downloaded.gespeichertAm = QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6));
        downloaded.firmware = QStringLiteral("veridaneI V27 DE");
        downloaded.fwTyp = 2;
        downloaded.fwVersion = 27;
        downloaded.controlData = EncodeControlData(image, SettingsLayout::V27I);
        downloaded.socketData = EncodeSocketData(settings_test::randomRecord<tDosen>(4));
        downloaded.bemerkungen = QStringLiteral("Download vom Gerät");
        downloaded.status = 0;
        store.insert(downloaded);
        // A copy under its own key, because the key is made of device and time. One day earlier
        // puts it on 2 February, behind the download of 3 February, so in a list with the newest
        // first the download is row 0 and this one is row 1.
        unknown = downloaded;
        unknown.gespeichertAm = downloaded.gespeichertAm.addDays(-1);
        unknown.firmware = QStringLiteral("veridaneX V99");
        unknown.fwTyp = 9;
        unknown.fwVersion = 99;
        store.insert(unknown);
        tr.commit();
    }

    // The editor with device A chosen and its newest snapshot shown.
    void showDeviceA(SnapshotEditor &editor)
    {
        // The fatal assertions need a function that returns void, and a failure leaves only this
        // helper, not the calling test.
        ASSERT_EQ(editor.chooseDevice(QStringLiteral("Becken A")), QString());
        // Without a key rowOf gives row 0, the newest snapshot. After storeNewer that is the added
        // row, otherwise the download.
        editor.setFocus(editor.rowOf(std::nullopt));
        ASSERT_EQ(editor.showFocused(QStringLiteral("-")).kind, ShowResult::Kind::Shown);
    }

    // Device A's downloaded snapshot a day later with another status, committed.
    SnapshotRow storeNewer(int status)
    {
        // The copy is dated 4 February 14:05:06, which makes it row 0 and brings device 1 to three
        // rows. Call this before showDeviceA, since the editor lists the snapshots when the device
        // is chosen.
        SnapshotRow row = downloaded;
        row.gespeichertAm = downloaded.gespeichertAm.addDays(1);
        row.status = status;
        fb::Transaction tr = fixture.database().begin();
        SnapshotStore(tr).insert(row);
        tr.commit();
        return row;
    }

    // Reads in a transaction of its own, so an editor's changes appear here only after the editor
    // has committed them.
    std::vector<SnapshotRow> storedRows(int device)
    {
        fb::Transaction tr = fixture.database().begin();
        return SnapshotStore(tr).snapshots(device);
    }

    // The device is fixed to 1. Row 0 of a group holds the group's remark, and the other rows hold
    // the label of the entry with that number.
    QString storedLabel(int group, int row)
    {
        fb::Transaction tr = fixture.database().begin();
        return SnapshotStore(tr).label(1, group, row);
    }

    TestDatabase fixture;
    SnapshotRow downloaded;
    SnapshotRow unknown; // older, of a firmware the editor cannot show
};

// rowOf has three outcomes: the row of a key that is in the list, row 0 when there is no key or
// the key is not in the list, and -1 when the list is empty.
TEST_F(SnapshotEditorTest, ChosenDeviceListsItsSnapshotsNewestFirstAndFocusFindsItsRow)
{
    SnapshotEditor editor(fixture.database());
    EXPECT_EQ(editor.activeDeviceNames(),
              (QStringList{QStringLiteral("Becken A"), QStringLiteral("Becken B")}));
    EXPECT_EQ(editor.chooseDevice(QStringLiteral("Becken A")), QString());
    EXPECT_EQ(editor.veridaneId(), 1);
    ASSERT_EQ(editor.snapshots().size(), 2u);
    EXPECT_EQ(editor.snapshots()[0].key(), downloaded.key());

    // The last case has the right device but a null time, so no stored snapshot matches it and the
    // first row is given instead.
    const struct
    {
        std::optional<SnapshotKey> key;
        int row;
    } cases[] = {{std::nullopt, 0}, {unknown.key(), 1}, {SnapshotKey{1, QDateTime()}, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(editor.rowOf(c.key), c.row);
    }

    EXPECT_EQ(editor.chooseDevice(QStringLiteral("Becken B")), QString());
    EXPECT_EQ(editor.veridaneId(), 2);
    EXPECT_TRUE(editor.snapshots().empty());
    // Device B has no snapshots, so there is no first row to fall back to.
    EXPECT_EQ(editor.rowOf(downloaded.key()), -1);
}

// One editor goes through all three cases in this order, so the second case also proves that a
// layout shown before is dropped once a row with an unknown firmware is shown.
TEST_F(SnapshotEditorTest, OnlyAKnownFirmwareIsShownAndNothingFocusedShowsNothing)
{
    SnapshotEditor editor(fixture.database());
    ASSERT_EQ(editor.chooseDevice(QStringLiteral("Becken A")), QString());
    const struct
    {
        int row;
        ShowResult::Kind kind;
    } cases[] = {{0, ShowResult::Kind::Shown},
                 {1, ShowResult::Kind::UnknownFirmware},
                 {-1, ShowResult::Kind::Nothing}};
    for (const auto &c : cases) {
        editor.setFocus(c.row);
        const ShowResult shown = editor.showFocused(QStringLiteral("-"));
        EXPECT_EQ(shown.kind, c.kind) << c.row;
        EXPECT_EQ(editor.layoutShown(), c.kind == ShowResult::Kind::Shown) << c.row;
        // An unknown firmware and a missing focus are told apart by the kind alone; the error text
        // stays empty for both.
        EXPECT_TRUE(shown.error.isEmpty()) << c.row;
    }
}

// Labels are written only once the user typed one; remarks as their fields show them.
TEST_F(SnapshotEditorTest, TypedLabelsAndRemarksAreStoredByTheCommit)
{
    SnapshotEditor editor(fixture.database());
    showDeviceA(editor);
    SettingsTable &timer = editor.tables().timer;
    // Labels are stored under the entry's Vorgang number and not under its table row, so the
    // number is read here for the lookups below. The second editor shows the same snapshot and
    // therefore the same number.
    const int vorgang = timer.value(0, QStringLiteral("Vorgang")).toInt();
    timer.setValue(0, QStringLiteral("Bezeichnung"), QStringLiteral("Pumpe"));
    editor.setRemark(GroupZeitschaltuhr, QStringLiteral("Hinten links"));
    // labelsEdited was not called, so neither storeLabels nor the commit writes the typed label,
    // although the commit succeeds.
    editor.storeLabels();
    ASSERT_TRUE(editor.commit().stored());
    EXPECT_EQ(storedLabel(GroupZeitschaltuhr, vorgang), QString());

    SnapshotEditor again(fixture.database());
    showDeviceA(again);
    again.tables().timer.setValue(0, QStringLiteral("Bezeichnung"), QStringLiteral("Pumpe"));
    again.setRemark(GroupZeitschaltuhr, QStringLiteral("Hinten links"));
    // This marks the labels as typed by the user. No storeLabels call follows, because the commit
    // then writes labels and remarks itself.
    again.labelsEdited();
    ASSERT_TRUE(again.commit().stored());
    EXPECT_EQ(storedLabel(GroupZeitschaltuhr, vorgang), QStringLiteral("Pumpe"));
    EXPECT_EQ(storedLabel(GroupZeitschaltuhr, 0), QStringLiteral("Hinten links"));
}

// The download's status is 0, so the save adds a row instead of changing the focused one. That
// makes three rows, with the new one first because its time is the time of the save.
TEST_F(SnapshotEditorTest, SaveOfADownloadKeepsItAndAddsAnEditedRowThatIsCommitted)
{
    SnapshotEditor editor(fixture.database());
    showDeviceA(editor);
    const SaveResult saved = editor.save(downloaded.firmware);
    ASSERT_EQ(saved.kind, SaveResult::Kind::Stored) << saved.error.toStdString();
    const std::vector<SnapshotRow> rows = storedRows(1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key(), saved.focus);
    EXPECT_EQ(rows[0].status.toInt(), StatusEdited);
    EXPECT_EQ(rows[1], downloaded);
    editor.rollback();
    EXPECT_EQ(storedRows(1).size(), 3u); // committed by the save
}

// A row read with the wrong sizes is never stored again, but the save still ends the edit
// with a commit of the labels.
TEST_F(SnapshotEditorTest, SaveOfABadSizeRowIsRefusedAndCommitsTheLabels)
{
    // The contents of this row have the right sizes and it can be shown like the download. Its
    // status alone makes the save refuse it.
    const SnapshotRow badSize = storeNewer(StatusBadSize);
    SnapshotEditor editor(fixture.database());
    showDeviceA(editor);
    ASSERT_EQ(editor.focused()->key(), badSize.key());
    editor.setRemark(GroupIntervall, QStringLiteral("Futter"));
    editor.labelsEdited();
    const SaveResult saved = editor.save(downloaded.firmware);
    // A refusal is not an error: the reason comes as information, the error text stays empty and
    // the focus remains on the same row.
    EXPECT_EQ(saved.kind, SaveResult::Kind::Refused);
    EXPECT_FALSE(saved.information.isEmpty());
    EXPECT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    EXPECT_EQ(saved.focus, badSize.key());
    // The save has already committed, so this rollback cannot take the remark back. The three rows
    // are the two from SetUp and the one added above.
    editor.rollback();
    EXPECT_EQ(storedRows(1).size(), 3u);
    EXPECT_EQ(storedLabel(GroupIntervall, 0), QStringLiteral("Futter"));
}

// The row is focused but showFocused is never called, so there are no tables to encode and the
// save ends with NoLayout before anything is written.
TEST_F(SnapshotEditorTest, SaveWithoutAShownLayoutStoresNothing)
{
    SnapshotEditor editor(fixture.database());
    ASSERT_EQ(editor.chooseDevice(QStringLiteral("Becken A")), QString());
    editor.setFocus(1);
    EXPECT_EQ(editor.save(downloaded.firmware).kind, SaveResult::Kind::NoLayout);
    EXPECT_EQ(storedRows(1).size(), 2u);
}

// The editor sees its own import and deletion at once, while other transactions see neither until
// the commit. Here a rollback takes the place of the commit and both are undone.
TEST_F(SnapshotEditorTest, DeleteAndImportWaitForTheCommit)
{
    QTemporaryDir folder;
    const QString exchange = folder.filePath(QStringLiteral("a.xml"));
    SnapshotEditor editor(fixture.database());
    showDeviceA(editor);
    ASSERT_EQ(WriteExchangeFile(exchange, downloaded), QString());
    const ImportResult imported = editor.importFile(exchange);
    ASSERT_TRUE(imported.row) << imported.error.toStdString();
    EXPECT_EQ(imported.row->status.toInt(), StatusImported);
    // The import does not move the focus, so this deletes the download that showDeviceA focused
    // and not the imported row.
    EXPECT_EQ(editor.removeFocused(), QString());
    ASSERT_EQ(editor.reloadSnapshots(), QString());
    // The imported row carries the time of the import and is therefore the newest. With the
    // download deleted, the editor's list holds this row and the unknown one.
    EXPECT_EQ(editor.rowOf(imported.row->key()), 0);
    EXPECT_EQ(editor.rowOf(downloaded.key()), 0); // gone: the first row instead
    EXPECT_EQ(editor.snapshots().size(), 2u);
    // One row came and one went, so the count is 2 inside and outside the editor's transaction.
    // The comparison of row 0 with the download at the end tells the two states apart.
    EXPECT_EQ(storedRows(1).size(), 2u);
    EXPECT_EQ(editor.rollback(), QString());
    EXPECT_EQ(storedRows(1).size(), 2u);
    EXPECT_EQ(storedRows(1)[0], downloaded);
}

// Each expected reason is a piece of the message shown to the user, so a file refused on other
// grounds than its own fails the test.
TEST_F(SnapshotEditorTest, FilesThatCannotBeImportedAreRefusedWithTheirReason)
{
    QTemporaryDir folder;
    QFile large(folder.filePath(QStringLiteral("large.xml")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte over the limit. Blanks are no XML either, so the expected reason also proves that
    // the size is reported and not a parse error.
    large.write(QByteArray(MaxExchangeFileSize + 1, ' '));
    // Closing writes out what QFile still buffers, so that the editor finds the full size.
    large.close();
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        {folder.filePath(QStringLiteral("missing.xml")), QStringLiteral("gelesen")},
        {large.fileName(), QStringLiteral("1 MB")},
    };
    SnapshotEditor editor(fixture.database());
    showDeviceA(editor);
    for (const auto &c : cases) {
        const ImportResult result = editor.importFile(c.path);
        EXPECT_FALSE(result.row);
        EXPECT_TRUE(result.error.contains(c.reason)) << result.error.toStdString();
    }
    // The parent folder does not exist, so the file cannot be created and the returned text must
    // say why; an empty text means success.
    EXPECT_EQ(WriteExchangeFile(folder.filePath(QStringLiteral("no/such/folder.xml")), downloaded)
                  .isEmpty(),
              false);
}

// While the database is away the device and its list stay as they were.
TEST_F(SnapshotEditorTest, LostDatabaseKeepsTheDeviceAndItsList)
{
    // The editor works on the database behind the proxy, so down() takes away the editor's link,
    // while the fixture keeps its own access.
    testing_support::DatabaseBehindProxy server(fixture);
    SnapshotEditor editor(server.database);
    showDeviceA(editor);
    server.proxy.down();
    // Failures come back as a text. The choice of device B must not take effect halfway: id and
    // list still belong to device A afterwards.
    EXPECT_FALSE(editor.chooseDevice(QStringLiteral("Becken B")).isEmpty());
    EXPECT_FALSE(editor.reloadSnapshots().isEmpty());
    EXPECT_EQ(editor.veridaneId(), 1);
    EXPECT_EQ(editor.snapshots().size(), 2u);
    server.proxy.up();
    // The same editor recovers by itself once the link is back; it need not be built again.
    EXPECT_EQ(editor.chooseDevice(QStringLiteral("Becken B")), QString());
    EXPECT_EQ(editor.veridaneId(), 2);
    editor.rollback();
}

// An edited snapshot another program stored at a time with 1/10000 s: the save finds it by
// its exact time and moves it to the save's time; nothing stays under the old time.
TEST_F(SnapshotEditorTest, SaveFindsARowStoredWithTenThousandths)
{
    const SnapshotRow edited = storeNewer(StatusEdited);
    {
        fb::Transaction tr = fixture.database().begin();
        // QDateTime holds milliseconds only, so the time with .1234 cannot be bound as a parameter
        // and is written as a literal. The row is found by its old time, which no other row has.
        tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET GESPEICHERT_AM = "
                                  "CAST('2025-02-04 14:05:06.1234' AS TIMESTAMP) WHERE "
                                  "GESPEICHERT_AM = ?"),
                   {edited.gespeichertAm});
        tr.commit();
    }
    SnapshotEditor editor(fixture.database());
    showDeviceA(editor);
    // The exact time cannot be compared through QDateTime, so the status serves to show that the
    // focus is on the moved row.
    ASSERT_EQ(editor.focused()->status.toInt(), StatusEdited);
    const SaveResult saved = editor.save(downloaded.firmware);
    ASSERT_EQ(saved.kind, SaveResult::Kind::Stored) << saved.error.toStdString();
    editor.rollback();
    fb::Transaction tr = fixture.database().begin();
    // Counted with the literal again, because a bound value would be cut to .123 and match nothing
    // even if the row were still there.
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM GERAETE_EINSTELLUNGEN WHERE "
                                           "GESPEICHERT_AM = CAST('2025-02-04 14:05:06.1234' AS "
                                           "TIMESTAMP)"))
                  .toInt(),
              0);
    const std::vector<SnapshotRow> rows = storedRows(1);
    // Still three rows: the edited one was moved to the new time, not stored a second time.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key(), saved.focus);
    EXPECT_EQ(rows[0].status.toInt(), StatusEdited);
}

// An edited snapshot another user changed after the editor read it: saving it in place is a
// conflict that names the snapshot, and the other user's contents stay.
TEST_F(SnapshotEditorTest, SaveInPlaceDoesNotOverwriteAnotherUsersChange)
{
    const SnapshotRow edited = storeNewer(StatusEdited);
    struct Case
    {
        const char *name;
        // An SQL assignment with exactly one placeholder. The check after the save turns the same
        // text into a condition, so it must contain "= ?" in this spelling.
        const char *set;
        QVariant value;
    };
    // One case changes the remark and the other the settings, so the conflict must be noticed for
    // either column. The replaced settings keep their length.
    const Case cases[] = {
        {"remark", "BEMERKUNGEN = ?", QStringLiteral("anderer Benutzer")},
        {"settings", "CONTROL_DATA = ?", QByteArray(edited.controlData.size(), '\x5a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case reads the row before the other user's change below. This
        // order creates the conflict; an editor that read later would see the change.
        SnapshotEditor editor(fixture.database());
        showDeviceA(editor);
        ASSERT_EQ(editor.focused()->key(), edited.key());
        {
            // A second connection plays the other user. It commits and goes out of scope before
            // the save, so the save meets a finished change and not an open transaction.
            fb::Database other = fixture.connectAgain();
            fb::Transaction tr = other.begin();
            tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET %1 WHERE VERIDANE_ID = 1 "
                                      "AND GESPEICHERT_AM = ?")
                           .arg(QLatin1String(c.set)),
                       {c.value, edited.gespeichertAm});
            tr.commit();
        }
        const SaveResult saved = editor.save(downloaded.firmware);
        EXPECT_EQ(saved.kind, SaveResult::Kind::Failed);
        EXPECT_TRUE(saved.error.contains(SavedAtText(edited.gespeichertAm)))
            << saved.error.toStdString();
        // Ends the editor's transaction before the row is checked and put back over another
        // connection.
        editor.rollback();

        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        // The assignment becomes a condition, for example "BEMERKUNGEN IS NOT DISTINCT FROM ?",
        // which unlike "=" also matches null. The time is now the first placeholder and the value
        // the second, the reverse of the UPDATE above.
        EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM GERAETE_EINSTELLUNGEN "
                                               "WHERE VERIDANE_ID = 1 AND GESPEICHERT_AM = ? "
                                               "AND %1")
                                    .arg(QString(QLatin1String(c.set))
                                             .replace(QLatin1String("= ?"),
                                                      QLatin1String("IS NOT DISTINCT FROM ?"))),
                                {edited.gespeichertAm, c.value})
                      .toInt(),
                  1);
        EXPECT_EQ(storedRows(1).size(), 3u); // no row moved to the save's time
        // Puts both columns back whichever case ran, so the next case starts from the same
        // contents.
        tr.execute(QStringLiteral("UPDATE GERAETE_EINSTELLUNGEN SET BEMERKUNGEN = ?, "
                                  "CONTROL_DATA = ? WHERE VERIDANE_ID = 1 AND GESPEICHERT_AM = ?"),
                   {edited.bemerkungen, edited.controlData, edited.gespeichertAm});
        tr.commit();
    }
}

// An import and a deletion tried while the database is away are kept, and the next OK makes
// both.
TEST_F(SnapshotEditorTest, ImportAndDeleteWhileTheLinkIsDownAreMadeByTheNextOk)
{
    QTemporaryDir folder;
    const QString exchange = folder.filePath(QStringLiteral("a.xml"));
    // The file is written from the row in memory and needs no database, so the import below can
    // read it with the link down.
    ASSERT_EQ(WriteExchangeFile(exchange, downloaded), QString());
    testing_support::DatabaseBehindProxy server(fixture);
    SnapshotEditor editor(server.database);
    showDeviceA(editor);
    ASSERT_EQ(editor.focused()->key(), downloaded.key());
    server.proxy.down();
    const ImportResult imported = editor.importFile(exchange);
    // The message says that the change is kept, so the error text here does not mean that the
    // import was dropped.
    EXPECT_TRUE(imported.error.contains(QStringLiteral("bleiben"))) << imported.error.toStdString();
    const QString removed = editor.removeFocused();
    EXPECT_TRUE(removed.contains(QStringLiteral("bleiben"))) << removed.toStdString();
    server.proxy.up();
    // The commit carries out both kept changes. Two rows remain: the imported one and the older
    // unknown one.
    const desktop::SessionResult result = editor.commit();
    EXPECT_TRUE(result.stored()) << result.userText().toStdString();
    const std::vector<SnapshotRow> rows = storedRows(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].status.toInt(), StatusImported);
    EXPECT_EQ(rows[1], unknown); // the downloaded row went
}

} // namespace
