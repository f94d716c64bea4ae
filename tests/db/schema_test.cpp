/*
 * Checks the database schema by what it does on its own: version rows, default rows and column
 * defaults, generated IDs, constraints, cascades and key changes. The tests write plain SQL
 * through the fixture's database and look at the rows that result. What is written in one
 * transaction must be committed before the helpers value() and count() can see it, because they
 * open their own.
 */
#include "db/schema.h"
#include "test_environment.h"

#include <QDateTime>
#include <QThread>
#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

// GoogleTest builds a new fixture object for each test, so every test has its own TestDatabase and
// can use device number 1 again.
class Schema : public ::testing::Test
{
protected:
    // Works in the caller's transaction and does not commit, so a refused insert can be tested as
    // well as an accepted one. Only the columns named here are set; the others show the schema's
    // defaults.
    void insertDevice(fb::Transaction &tr, int id, const QString &name, int port = 2000)
    {
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, "
                                  "COMPORT, IP_ADRESSE, PORT) VALUES (?, ?, ?, ?, ?, ?)"),
                   {id, true, name, 0, QStringLiteral("127.0.0.1"), port});
    }

    void addDevice(int id, const QString &name)
    {
        fb::Transaction tr = db().begin();
        insertDevice(tr, id, name);
        tr.commit();
    }

    // Reads one value in a transaction of its own, so changes still pending in a test's
    // transaction do not show.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        fb::Transaction tr = db().begin();
        return tr.queryValue(sql, params);
    }

    // A table name cannot be a bound parameter, so it is put into the SQL text; the device number
    // is bound. Names passed here must be literals of the tests.
    int count(const QString &table, int device)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE VERIDANE_ID = ?").arg(table),
                     {device})
            .toInt();
    }

    fb::Database &db() { return fixture.database(); }

    TestDatabase fixture;
};

} // namespace

TEST_F(Schema, FreshDatabaseIsAtVersionEightWithEveryVersionRow)
{
    fb::Transaction tr = db().begin();
    EXPECT_EQ(db::schemaVersion(tr), db::currentSchemaVersion);
    // One row per schema version, 1 to 8, so the row at position i belongs to version i + 1.
    const fb::Rows rows = tr.query(
        QStringLiteral("SELECT \"VERSION\", DATUM_ZEIT, PRG_VER FROM DATABASE_VERSION ORDER BY 1"));
    ASSERT_EQ(rows.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i][0].toInt(), i + 1);
        // Versions 1 to 3 carry no date, versions 4 to 8 must have one.
        EXPECT_EQ(fb::isNull(rows[i][1]), i < 3);
        // Three dots, as in a program version of four parts.
        EXPECT_EQ(rows[i][2].toString().count(QLatin1Char('.')), 3);
    }
}

TEST_F(Schema, DeviceInsertCreatesSocketNamesAndInputsWithDefaults)
{
    // Only the device row is inserted; the socket and input rows checked below have to come from
    // the database itself.
    addDevice(1, QStringLiteral("Riffbecken"));
    fb::Transaction tr = db().begin();
    const fb::Rows sockets =
        tr.query(QStringLiteral("SELECT DOSE, BEZEICHNUNG FROM GERAETE_DOSEN_BEZEICHNUNG WHERE "
                                "VERIDANE_ID = 1 ORDER BY 1"));
    ASSERT_EQ(sockets.size(), 16);
    // Sockets count from 1 and rows from 0: socket 16 is row 15 and is named "Dose 16".
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(sockets[k - 1][0].toInt(), k);
        EXPECT_EQ(sockets[k - 1][1].toString(), QStringLiteral("Dose %1").arg(k));
    }
    const fb::Rows inputs = tr.query(QStringLiteral(
        "SELECT EINGANG_ID, AKTIV, BEZEICHNUNG, MASSEINHEIT, ALARM_HL, ALARM_LL, HYSTERESE, "
        "WARNUNG_HL, WARNUNG_LL, WARNUNG_HYST, FARBE, SKALA_LINKS, NACHKOMMASTELLEN, "
        "EXPORT_EMONCMS, SKALA_MIN, SKALA_MAX FROM VERIDANE_EINSTELLUNGEN WHERE VERIDANE_ID = 1 "
        "ORDER BY 1"));
    ASSERT_EQ(inputs.size(), 8);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const fb::Row &r = inputs[k - 1];
        // In the order of the SELECT list above, from EINGANG_ID to SKALA_MAX; a column added to
        // one has to be added to the other at the same place. Both upper limits start at 999 and
        // both lower ones at 0.
        const QVariantList expected{k,         false, QStringLiteral("Sensor %1").arg(k),
                                    QString(), 999.0, 0.0,
                                    0.0,       999.0, 0.0,
                                    0.0,       0,     true,
                                    1,         false, 0.0,
                                    0.0};
        // Stops the test on a different column count before the loop indexes both lists.
        ASSERT_EQ(r.size(), expected.size());
        // Compared as text, so the numeric type the driver returns does not matter. A null unit
        // and an empty one both read as "" here.
        for (int c = 0; c < r.size(); ++c)
            EXPECT_EQ(r[c].toString(), expected[c].toString()) << "column " << c;
    }
    // The defaults of a device row.
    EXPECT_EQ(value(QStringLiteral("SELECT UPDATE_INTERVAL FROM VERIDANE")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT GERAETE_TYP FROM VERIDANE")).toInt(), 0);
}

// No device row is inserted first: recorded values do not depend on one, which is also why they
// outlive a deleted device.
TEST_F(Schema, RecordedValuesKeepTheirCommentsOnRewrite)
{
    // The half second checks that the fraction of the time survives storing.
    const QDateTime at(QDate(2024, 5, 1), QTime(10, 0, 0, 500));
    // Without a MATCHING clause Firebird looks for the row by primary key, so a second write for
    // the same device and time updates the first row. It sets only the listed columns; TEXT1 is
    // not among them and keeps its comment.
    const QString write = QStringLiteral(
        "UPDATE OR INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, INPUT2, "
        "INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A variant holding nullptr is bound as SQL NULL.
    const QVariant null = QVariant::fromValue(nullptr);
    fb::Transaction tr = db().begin();
    tr.execute(write, {1, at, 25.1, 8.2, null, null, null, null, null, null});
    tr.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET TEXT1 = ? WHERE VERIDANE_ID = 1"),
               {QStringLiteral("Wasserwechsel")});
    // Same device and time as the first write. INPUT1 goes from 25.1 to 25.4, INPUT2 from 8.2 back
    // to null, and INPUT3 and INPUT8 are filled for the first time.
    tr.execute(write, {1, at, 25.4, null, 1.0, null, null, null, null, 7.0});
    tr.commit();
    fb::Transaction check = db().begin();
    const fb::Rows rows = check.query(QStringLiteral(
        "SELECT INPUT1, INPUT2, INPUT3, INPUT8, TEXT1, DATUM_ZEIT FROM KURVENAUFZEICHNUNG"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toDouble(), 25.4);
    EXPECT_TRUE(fb::isNull(rows[0][1]));
    EXPECT_EQ(rows[0][2].toDouble(), 1.0);
    EXPECT_EQ(rows[0][3].toDouble(), 7.0);
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("Wasserwechsel"));
    EXPECT_EQ(rows[0][5].toDateTime(), at);
}

TEST_F(Schema, LoggingRowsTakeGeneratorIdsAndServerTime)
{
    // Five seconds of slack on either side of the server's time stamp.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    fb::Transaction tr = db().begin();
    // Prepared once and executed twice. The ID of the first row is taken from returned() before
    // the second execute replaces it.
    fb::Statement insert = tr.prepare(
        QStringLiteral("INSERT INTO LOGGING (COMPUTER, MELDUNG) VALUES (?, ?) RETURNING ID"));
    insert.execute(tr, {QStringLiteral("host"), QStringLiteral("eins")});
    const qint64 first = insert.returned().at(0).toLongLong();
    insert.execute(tr, {QStringLiteral("host"), QStringLiteral("zwei")});
    const qint64 second = insert.returned().at(0).toLongLong();
    tr.commit();
    EXPECT_EQ(second, first + 1);
    // GEN_ID with a step of 0 reads the generator without advancing it, so it must still stand at
    // the last ID given out.
    EXPECT_EQ(
        value(QStringLiteral("SELECT GEN_ID(LOGGING_ID_GEN, 0) FROM RDB$DATABASE")).toLongLong(),
        second);
    // The insert names no DATUM_ZEIT, so this stamp was set by the database.
    const QDateTime stamp =
        value(QStringLiteral("SELECT MAX(DATUM_ZEIT) FROM LOGGING")).toDateTime();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime().addSecs(5));
}

TEST_F(Schema, BadRowsAreRefusedWithAClearError)
{
    // Serves two purposes: its name is the one the duplicate case repeats, and device 1 is the
    // parent of the label and event rows, so those cases fail for the reason they test.
    addDevice(1, QStringLiteral("Teich"));
    struct Case
    {
        const char *what;
        std::function<void(fb::Transaction &)> write;
        // A part of the error message, compared without regard to case: the constraint's name or
        // the kind of failure.
        const char *expected;
    };
    const Case cases[] = {
        {"duplicate name",
         [&](fb::Transaction &tr) { insertDevice(tr, 2, QStringLiteral("Teich")); }, "UQ_VERIDANE"},
        {"port above 32767",
         [&](fb::Transaction &tr) { insertDevice(tr, 3, QStringLiteral("Pool"), 40000); },
         "overflow"},
        {"name over 50 characters",
         [&](fb::Transaction &tr) { insertDevice(tr, 4, QString(51, QLatin1Char('n'))); },
         "truncation"},
        {"option value over its length",
         [&](fb::Transaction &tr) {
             tr.execute(QStringLiteral("INSERT INTO PROGRAMM_PROPERTY VALUES (2, 'x', ?)"),
                        {QString(256, QLatin1Char('v'))});
         },
         "truncation"},
        {"label over 30 characters",
         [&](fb::Transaction &tr) {
             // One character more than the 30 that fit.
             tr.execute(
                 QStringLiteral("INSERT INTO GERAETE_SENSOR_BEZEICHNUNG VALUES (1, 1, 0, ?)"),
                 {QString(31, QLatin1Char('l'))});
         },
         "truncation"},
        {"same come event twice",
         [&](fb::Transaction &tr) {
             // Both inserts carry the same device, input, type and time, so the second meets the
             // primary key.
             const QDateTime t(QDate(2024, 1, 1), QTime(8, 0));
             const QString sql = QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, "
                                                "EINGANG_ID, TYP, KOMMT) VALUES (1, 1, 1, ?)");
             tr.execute(sql, {t});
             tr.execute(sql, {t});
         },
         "PK_LOGGING_SENSOR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new transaction for each case, never committed, so no case leaves rows behind for the
        // next.
        fb::Transaction tr = db().begin();
        try {
            c.write(tr);
            // FAIL returns from the test, so the first row that is wrongly accepted also ends the
            // remaining cases.
            FAIL() << "accepted";
        } catch (const fb::Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.expected), Qt::CaseInsensitive))
                << e.what();
        }
    }
    // Only the committed "Teich" is left.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VERIDANE")).toInt(), 1);
}

TEST_F(Schema, DeletingADeviceCascadesButKeepsRecordedValues)
{
    // Device 2 gets the same rows as device 1 and is not deleted; it shows that the cascade stops
    // at the deleted key.
    addDevice(1, QStringLiteral("Becken"));
    addDevice(2, QStringLiteral("Teich"));
    fb::Transaction tr = db().begin();
    const QDateTime t = QDateTime::currentDateTime();
    for (int device : {1, 2}) {
        tr.execute(
            QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT) "
                           "VALUES (?, 0, 0, ?)"),
            {device, t});
        tr.execute(QStringLiteral("INSERT INTO GERAETE_EINSTELLUNGEN (VERIDANE_ID, GESPEICHERT_AM, "
                                  "FIRMWARE, FW_TYP, FW_VERSION, CONTROL_DATA, SOCKET_DATA) "
                                  "VALUES (?, ?, 'V27I', 2, 27, ?, ?)"),
                   {device, t, QByteArray("00FF"), QByteArray("AB")});
        tr.execute(QStringLiteral("INSERT INTO GERAETE_SENSOR_BEZEICHNUNG VALUES (?, 1, 0, 'pH')"),
                   {device});
        tr.execute(
            QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1) "
                           "VALUES (?, ?, 1)"),
            {device, t});
    }
    tr.execute(QStringLiteral("DELETE FROM VERIDANE WHERE VERIDANE_ID = 1"));
    tr.commit();
    // The first two tables were filled by the device insert, the other three by the loop above.
    for (const char *table :
         {"VERIDANE_EINSTELLUNGEN", "GERAETE_DOSEN_BEZEICHNUNG", "LOGGING_SENSOR",
          "GERAETE_EINSTELLUNGEN", "GERAETE_SENSOR_BEZEICHNUNG"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QString::fromLatin1(table), 1), 0);
        EXPECT_GT(count(QString::fromLatin1(table), 2), 0);
    }
    // The recorded value of the deleted device is still there.
    EXPECT_EQ(count(QStringLiteral("KURVENAUFZEICHNUNG"), 1), 1);
    // Only device 2's row is left in this table, so the query needs no condition. The insert did
    // not name STATUS; 0 is its default.
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM GERAETE_EINSTELLUNGEN")).toInt(), 0);
}

TEST_F(Schema, RenumberingADeviceCarriesItsRows)
{
    addDevice(1, QStringLiteral("Becken"));
    fb::Transaction tr = db().begin();
    tr.execute(QStringLiteral("UPDATE VERIDANE SET VERIDANE_ID = 5 WHERE VERIDANE_ID = 1"));
    tr.commit();
    // All 8 inputs and 16 sockets created for device 1 must now be found under key 5.
    EXPECT_EQ(count(QStringLiteral("VERIDANE_EINSTELLUNGEN"), 5), 8);
    EXPECT_EQ(count(QStringLiteral("GERAETE_DOSEN_BEZEICHNUNG"), 5), 16);
}
