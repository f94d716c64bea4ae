#include "database_behind_proxy.h"
#include "desktop/settings_editor/core/snapshot_store.h"
#include "desktop/settings_editor/core/snapshot_writes.h"
#include "lost_answer.h"
#include "test_environment.h"

#include <gtest/gtest.h>

namespace {

using settings_editor::SnapshotKey;
using settings_editor::SnapshotRow;
using settings_editor::SnapshotStore;
using testing_support::TestDatabase;

class SnapshotStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        for (const auto &[id, name, active] :
             {std::tuple{1, "Becken B", true}, std::tuple{2, "Becken A", true},
              std::tuple{3, "Alt", false}}) {
            tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, "
                                      "COMPORT, IP_ADRESSE, PORT, GERAETE_TYP) "
                                      "VALUES (?, ?, ?, 0, '127.0.0.1', 4001, 0)"),
                       {id, active, QString::fromUtf8(name)});
        }
        tr.commit();
    }

    static SnapshotRow row(int device, const QDateTime &time, int status = 0)
    {
        SnapshotRow r;
        r.veridaneId = device;
        r.gespeichertAm = time;
        r.firmware = QStringLiteral("veridaneI V27 DE");
        r.fwTyp = 2;
        r.fwVersion = 27;
        r.controlData = QByteArray(12788, 'A');
        r.socketData = QByteArray(238, '0');
        r.bemerkungen = QStringLiteral("Download vom Gerät");
        r.status = status;
        return r;
    }

    // An edited row as a save on the next day stores it: new key, other settings.
    static SnapshotRow savedAgain(SnapshotRow r, const QTime &time, char fill)
    {
        r.gespeichertAm = QDateTime(QDate(2025, 2, 4), time);
        r.controlData = QByteArray(12788, fill);
        return r;
    }

    void storeSnapshot(const SnapshotRow &r)
    {
        fb::Transaction tr = fixture.database().begin();
        SnapshotStore(tr).insert(r);
        tr.commit();
    }

    // Device 1's snapshots as another connection sees them.
    std::vector<SnapshotRow> storedSnapshots()
    {
        fb::Database other = fixture.connectAgain();
        fb::Transaction tr = other.begin();
        return SnapshotStore(tr).snapshots(1);
    }

    TestDatabase fixture;
};

TEST_F(SnapshotStoreTest, DevicesAndSocketNames)
{
    fb::Transaction tr = fixture.database().begin();
    SnapshotStore store(tr);
    EXPECT_EQ(store.activeDeviceNames(), QStringList({"Becken A", "Becken B"}));
    EXPECT_EQ(store.deviceId(QStringLiteral("Becken A")), 2);
    EXPECT_EQ(store.deviceId(QStringLiteral("Niemand")), std::nullopt);

    const QStringList names = store.socketNames(1);
    ASSERT_EQ(names.size(), 17);
    EXPECT_EQ(names.first(), QStringLiteral("Nicht ausgewählt"));
    EXPECT_EQ(names.at(16), QStringLiteral("Dose 16"));

    // A short list repeats its last name; no names at all leaves the unassigned entry only.
    tr.execute(QStringLiteral("DELETE FROM GERAETE_DOSEN_BEZEICHNUNG WHERE VERIDANE_ID = 1 AND "
                              "DOSE > 3"));
    EXPECT_EQ(store.socketNames(1).at(16), QStringLiteral("Dose 3"));
    tr.execute(QStringLiteral("DELETE FROM GERAETE_DOSEN_BEZEICHNUNG WHERE VERIDANE_ID = 1"));
    EXPECT_EQ(store.socketNames(1), QStringList{QStringLiteral("Nicht ausgewählt")});
}

TEST_F(SnapshotStoreTest, SnapshotsNewestFirstInsertUpdateRemove)
{
    const QDateTime t1(QDate(2025, 1, 1), QTime(10, 0, 0, 123));
    const QDateTime t2(QDate(2025, 1, 2), QTime(10, 0));
    fb::Transaction tr = fixture.database().begin();
    SnapshotStore store(tr);
    store.insert(row(1, t1));
    store.insert(row(1, t2));
    store.insert(row(2, t2));

    std::vector<SnapshotRow> rows = store.snapshots(1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].gespeichertAm, t2);
    EXPECT_EQ(rows[1], row(1, t1)); // milliseconds and blobs survive

    SnapshotRow edited = row(1, QDateTime(QDate(2025, 1, 3), QTime(8, 0)), 1);
    edited.controlData = QByteArray(12788, 'B');
    store.update({1, t1}, edited);
    EXPECT_FALSE(store.snapshot({1, t1}));
    EXPECT_EQ(store.snapshot(edited.key()), edited);

    store.remove(edited.key());
    EXPECT_EQ(store.snapshots(1).size(), 1u);
    EXPECT_EQ(store.snapshots(2).size(), 1u);
}

TEST_F(SnapshotStoreTest, LabelsBelongToTheirDevice)
{
    fb::Transaction tr = fixture.database().begin();
    SnapshotStore store(tr);
    const QString tricky = QStringLiteral("O'Brien; pH");
    EXPECT_TRUE(store.storeLabel(1, 3, 2, tricky));
    EXPECT_TRUE(store.storeLabel(1, 3, 2, QStringLiteral("neu"))); // update in place
    EXPECT_TRUE(store.storeLabel(1, 106, 0, tricky));
    EXPECT_TRUE(store.storeLabel(2, 3, 2, QString()));
    tr.commit();

    fb::Transaction reader = fixture.database().begin();
    SnapshotStore again(reader);
    EXPECT_EQ(again.label(1, 3, 2), QStringLiteral("neu"));
    EXPECT_EQ(again.label(1, 106, 0), tricky);
    EXPECT_EQ(again.label(2, 3, 2), QString());
    EXPECT_EQ(again.label(2, 106, 0), QString());
    const auto all = again.labels(1);
    EXPECT_EQ(all.size(), 2);
    EXPECT_EQ(all.value({106, 0}), tricky);
}

TEST_F(SnapshotStoreTest, FailedLabelWriteIsReportedNotThrown)
{
    fb::Transaction tr = fixture.database().begin();
    SnapshotStore store(tr);
    // Device 9 does not exist: the foreign key refuses the row.
    EXPECT_FALSE(store.storeLabel(9, 1, 1, QStringLiteral("x")));
    EXPECT_TRUE(store.storeLabel(1, 1, 1, QStringLiteral("y")));
    EXPECT_EQ(store.label(1, 1, 1), QStringLiteral("y"));
}

} // namespace

// A save updated an edited snapshot (its key too); the server committed it but the answer never
// came, and the user cancels: the snapshot is as before, under its old key.
TEST_F(SnapshotStoreTest, CancelAfterALostAnswerPutsAnUpdatedSnapshotBack)
{
    const SnapshotRow before = row(1, QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6)), 1);
    storeSnapshot(before);
    const SnapshotRow edited = savedAgain(before, QTime(9, 0, 0), 'B');
    testing_support::DatabaseBehindProxy server(fixture);
    desktop::TEditSession session(server.database);
    session.execute(settings_editor::SnapshotUpdate(before, edited));
    desktop::SessionResult result;
    testing_support::LoseTheAnswer(server.proxy, [&] { result = session.commit(); });
    ASSERT_TRUE(result.outcomeUnknown);
    EXPECT_EQ(storedSnapshots(),
              std::vector<SnapshotRow>{edited}); // done on the server all the same

    server.proxy.up();
    result = session.rollback();
    EXPECT_EQ(result.state, desktop::WorkState::Discarded) << result.userText().toStdString();
    EXPECT_EQ(storedSnapshots(), std::vector<SnapshotRow>{before});
}

namespace {

// Whether the server did the first save's commit before its answer was lost.
struct LostSaveCase
{
    const char *name;
    bool arrived;
};

class SnapshotSaveRetry : public SnapshotStoreTest,
                          public ::testing::WithParamInterface<LostSaveCase>
{};

} // namespace

// A save updated an edited snapshot under a new key and its commit's answer was lost; the
// user edits on and saves again, as the editor does, from the row it still shows. The retry
// reads back by the first save's key, so it changes the one row, wherever it is now: exactly
// one edited row with the last edit, no second row and none left under the old key.
TEST_P(SnapshotSaveRetry, SecondSaveChangesTheRowTheFirstOneMoved)
{
    const SnapshotRow shown = row(1, QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6)), 1);
    storeSnapshot(shown);
    const SnapshotRow first = savedAgain(shown, QTime(9, 0, 0), 'B');
    const SnapshotRow second = savedAgain(shown, QTime(9, 0, 5), 'C');
    testing_support::DatabaseBehindProxy server(fixture);
    desktop::TEditSession session(server.database);
    session.execute(settings_editor::SnapshotUpdate(
        settings_editor::SaveBase(session, shown, std::nullopt), first));
    desktop::SessionResult result;
    if (GetParam().arrived) {
        testing_support::LoseTheAnswer(server.proxy, [&] { result = session.commitAndContinue(); });
    } else {
        server.proxy.down();
        result = session.commitAndContinue();
    }
    ASSERT_FALSE(result.stored());
    EXPECT_EQ(storedSnapshots(), std::vector<SnapshotRow>{GetParam().arrived ? first : shown});

    server.proxy.up();
    const SnapshotRow base = settings_editor::SaveBase(session, shown, first);
    EXPECT_EQ(base.key(), first.key());
    session.execute(settings_editor::SnapshotUpdate(base, second));
    result = session.commit();
    EXPECT_TRUE(result.stored()) << result.userText().toStdString();
    EXPECT_EQ(storedSnapshots(), std::vector<SnapshotRow>{second});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, SnapshotSaveRetry,
                         ::testing::Values(LostSaveCase{"CommitDone", true},
                                           LostSaveCase{"CommitNotDone", false}),
                         [](const auto &info) { return std::string(info.param.name); });
