/*
 * Checks backup, restore, shutdown and bringing online through the Firebird services, with the
 * backup data passing through Qt devices on the test's side. SetUp fills the fixture's database
 * with a device and 5000 history rows, so that the backup has real size and known content.
 * Restores go to new files in serverFolder, a place the server can write to, while the backup file
 * lies in userDir.
 */
#include "platform/firebird_services/service_manager.h"
#include "test_environment.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::ServerFolder;
using testing_support::TestDatabase;

namespace {

class ServiceManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, GERAETE_TYP) VALUES (7, TRUE, 'Becken', 0, "
                                  "'127.0.0.1', 4001, 0)"));
        tr.execute(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
            "INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, TEXT1) VALUES "
            "(7, DATEADD(:I SECOND TO TIMESTAMP '2026-01-01 00:00:00'), :I, 'Wert ' || :I); "
            "I = I + 1; END END"));
        tr.commit();
    }

    // The backup in a folder of the test's own user only: the server cannot reach it.
    QString backup()
    {
        const QString file = userDir.filePath("Veridane_backup.fbk");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        const qint64 written = fb::backupDatabase(fixture.params(), out);
        // QFile buffers its writes, so the file must be closed before its size on disk can be
        // compared with the returned count.
        out.close();
        EXPECT_GT(written, 100 * 1024);
        EXPECT_EQ(QFileInfo(file).size(), written);
        return file;
    }

    TestDatabase fixture;
    QTemporaryDir userDir;
    ServerFolder serverFolder;
};

} // namespace

TEST_F(ServiceManager, BackupAndRestoreRoundTripThroughTheLink)
{
    // With rights for the owner alone, a server under another ordinary account cannot open the
    // file, so the data has to pass through the connection.
    QFile::setPermissions(userDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = backup();

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    fb::ConnectionParams target = fixture.params();
    // Only the path differs from the fixture's parameters: the restore is asked for with the
    // original ones and gets the new path separately.
    target.database = serverFolder.filePath("restored.fdb");
    fb::restoreDatabase(fixture.params(), target.database, in);

    fb::Database restored(target);
    fb::Transaction tr = restored.begin();
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG")).toLongLong(),
              5000);
    // A single row from the middle shows that the contents came along, not just the number of
    // rows.
    EXPECT_EQ(
        tr.queryValue(QStringLiteral("SELECT TEXT1 FROM KURVENAUFZEICHNUNG WHERE INPUT1 = 4321"))
            .toString(),
        "Wert 4321");
    tr.commit();
    // This database is not the fixture's own, so the test removes it, once the transaction reading
    // it has ended.
    restored.drop();
}

TEST_F(ServiceManager, ACorruptBackupFailsAndCreatesNoDatabase)
{
    QByteArray data;
    {
        // The file is read into memory inside this block, so it is closed before the damaged
        // copies are made.
        QFile good(backup());
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        data = good.readAll();
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", data.left(data.size() / 2)},
        {"garbage", QByteArray(200 * 1024, 'x')},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        // A name for each case keeps one failed restore from being mistaken for the leftovers of
        // another.
        const QString target = serverFolder.filePath(QStringLiteral("bad_%1.fdb").arg(c.name));
        EXPECT_THROW(fb::restoreDatabase(fixture.params(), target, in), fb::Error) << c.name;
        fb::ConnectionParams params = fixture.params();
        params.database = target;
        // Opening must fail too: a half-restored database left at the target would let it succeed.
        EXPECT_THROW(fb::Database(params).open(), fb::Error) << c.name;
    }
}

TEST_F(ServiceManager, AWrongPasswordIsRefusedWithoutShowingIt)
{
    fb::ConnectionParams params = fixture.params();
    params.password = QStringLiteral("Falsch-und-geheim");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        fb::backupDatabase(params, out);
        FAIL() << "backup with a wrong password";
    } catch (const fb::Error &e) {
        // The password is an unusual text, so finding it in the message could not be chance.
        EXPECT_FALSE(e.message().contains("Falsch-und-geheim")) << e.message().toStdString();
    }
}

TEST_F(ServiceManager, ShutdownEndsOtherAttachmentsAndOnlineOpensAgain)
{
    // This attachment is still open when the shutdown is asked for, so the shutdown has to get
    // past it. The fixture's own is closed beforehand.
    fb::Database other = fixture.connectAgain();
    other.open();
    fixture.database().close();
    fb::shutdownDatabase(fixture.params());
    // While the database is shut down even the fixture's own valid parameters are refused; the
    // same ones work again after it is brought online.
    EXPECT_THROW(fb::Database(fixture.params()).open(), fb::Error);
    fb::bringDatabaseOnline(fixture.params());
    fb::Database again(fixture.params());
    EXPECT_NO_THROW(again.open());
}
