/*
 * Checks how Qt values travel into Firebird columns and back: types, limits, NULL against empty,
 * and parameters bound as data. SetUp commits a table with one column for each tested type, and
 * roundTrip sends a full row through it and reads it in a separate transaction. The other tests
 * bind single values directly and look at the error, the returned columns or the row found again.
 */
#include "test_environment.h"

#include <QDateTime>
#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

class FirebirdValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral(
            "CREATE TABLE VALUES_TEST (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, "
            "B BIGINT, D DOUBLE PRECISION, F FLOAT, FLAG BOOLEAN, T VARCHAR(20), "
            "TS TIMESTAMP, DT DATE, TM TIME, BL BLOB SUB_TYPE 0, N NUMERIC(9,2))"));
        tr.commit();
    }

    // Takes twelve values in the order of the columns after ID and puts the fixed ID 1 in front,
    // which fills the thirteen placeholders. The ID is the primary key, so a test can call this
    // only once on its database. Committing and reading in a new transaction makes the values come
    // from the stored row.
    fb::Row roundTrip(const QVariantList &values)
    {
        fb::Transaction tr = fixture.database().begin();
        QVariantList params{1};
        params += values;
        tr.execute(QStringLiteral("INSERT INTO VALUES_TEST (ID, S, I, B, D, F, FLAG, T, TS, DT, "
                                  "TM, BL, N) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   params);
        tr.commit();
        fb::Transaction read = fixture.database().begin({fb::Isolation::Snapshot, true});
        return read
            .query(QStringLiteral("SELECT S, I, B, D, F, FLAG, T, TS, DT, TM, BL, N "
                                  "FROM VALUES_TEST WHERE ID = 1"))
            .value(0);
    }

    TestDatabase fixture;
};

} // namespace

TEST_F(FirebirdValues, EveryTypeRoundTrips)
{
    QByteArray blob(200000, '\0'); // larger than one segment, with zero bytes
    // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats, zero
    // among them. A blob segment holds at most 65535 bytes, so 200000 bytes need at least four,
    // and a piece lost or swapped at a join would show in the comparison.
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 7);
    const QDateTime stamp(QDate(2023, 2, 25), QTime(12, 0, 1, 234));
    // The values sit where a wrong conversion would show. -32768 and 2147483647 are limits of
    // their column types, and 9007199254740993 is 2^53 + 1, which a double cannot hold, so a
    // detour through floating point would change it. 1.5 is exact even in a FLOAT, which is why it
    // can be compared with equality.
    const fb::Row row = roundTrip({-32768, 2147483647, Q_INT64_C(9007199254740993), 0.1, 1.5, true,
                                   QStringLiteral("Wärme µS/cm €"), stamp, QDate(1899, 12, 30),
                                   QTime(23, 59, 59, 999), blob, 12.34});
    ASSERT_EQ(row.size(), 12);
    // A SMALLINT comes back as an ordinary int; there is no narrower type for callers to handle.
    EXPECT_EQ(row[0].typeId(), QMetaType::Int);
    EXPECT_EQ(row[0].toInt(), -32768);
    EXPECT_EQ(row[1].toInt(), 2147483647);
    EXPECT_EQ(row[2].typeId(), QMetaType::LongLong);
    EXPECT_EQ(row[2].toLongLong(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(row[3].toDouble(), 0.1);
    EXPECT_EQ(row[4].toDouble(), 1.5);
    EXPECT_EQ(row[5].typeId(), QMetaType::Bool);
    EXPECT_TRUE(row[5].toBool());
    EXPECT_EQ(row[6].toString(), QStringLiteral("Wärme µS/cm €"));
    EXPECT_EQ(row[7].toDateTime(), stamp);
    EXPECT_EQ(row[7].toDateTime().time().msec(), 234);
    EXPECT_EQ(row[8].toDate(), QDate(1899, 12, 30));
    EXPECT_EQ(row[9].toTime(), QTime(23, 59, 59, 999));
    EXPECT_EQ(row[10].typeId(), QMetaType::QByteArray);
    EXPECT_EQ(row[10].toByteArray(), blob);
    // NUMERIC(9,2) keeps 12.34 as the integer 1234 with a scale, so the double is computed again
    // on reading and is compared with a small tolerance.
    EXPECT_DOUBLE_EQ(row[11].toDouble(), 12.34);
}

TEST_F(FirebirdValues, NullsAndEmptiesStayApart)
{
    // A variant holding nullptr and an invalid QVariant are both accepted as NULL; the second
    // column gets the invalid one.
    const QVariant null = QVariant::fromValue(nullptr);
    const fb::Row row = roundTrip({null, QVariant(), null, null, null, false, QString(""), null,
                                   null, null, QByteArray(), null});
    // Columns 5, 6 and 10 are left out because they were given false, an empty text and an empty
    // blob, which must not turn into NULL.
    for (int column : {0, 1, 2, 3, 4, 7, 8, 9, 11}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(fb::isNull(row[column]));
    }
    EXPECT_FALSE(row[5].toBool());
    EXPECT_FALSE(fb::isNull(row[5]));
    EXPECT_FALSE(fb::isNull(row[6])); // empty text is not NULL
    // Qt treats a null and an empty QString as equal, so this line checks only that no text came
    // back; the difference from NULL is settled by the line before.
    EXPECT_EQ(row[6].toString(), QString());
    EXPECT_FALSE(fb::isNull(row[10]));
    EXPECT_TRUE(row[10].toByteArray().isEmpty());
}

TEST_F(FirebirdValues, ValuesThatDoNotFitAreRefused)
{
    struct Case
    {
        const char *what;
        const char *sql;
        QVariant value;
    };
    // Each value lies just outside what its column takes: 21 characters for VARCHAR(20), 40000
    // where SMALLINT ends at 32767, and a NaN. They must raise an error, not be cut or wrapped.
    const Case cases[] = {
        {"text over its length", "INSERT INTO VALUES_TEST (ID, T) VALUES (2, ?)",
         QString(21, QLatin1Char('x'))},
        {"number over SMALLINT", "INSERT INTO VALUES_TEST (ID, S) VALUES (3, ?)", 40000},
        {"not a finite number", "INSERT INTO VALUES_TEST (ID, D) VALUES (4, ?)",
         std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own transaction, which ends uncommitted with the loop body, so one
        // refusal cannot influence the next.
        fb::Transaction tr = fixture.database().begin();
        EXPECT_THROW(tr.execute(QString::fromLatin1(c.sql), {c.value}), fb::Error);
    }
    fb::Transaction tr = fixture.database().begin();
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM VALUES_TEST")).toInt(), 0);
}

TEST_F(FirebirdValues, ParameterCountMustMatch)
{
    fb::Transaction tr = fixture.database().begin();
    // Two placeholders but one value: the missing one must be an error, not a silent NULL.
    EXPECT_THROW(tr.execute(QStringLiteral("INSERT INTO VALUES_TEST (ID, I) VALUES (?, ?)"), {1}),
                 fb::Error);
}

TEST_F(FirebirdValues, TextParametersAreDataNeverSql)
{
    fb::Transaction tr = fixture.database().begin();
    const QString hostile = QStringLiteral("x'); DELETE FROM VALUES_TEST; --");
    // The column holds 20 characters, so the text is cut to "x'); DELETE FROM VAL". The quote and
    // bracket that would end the literal are still in it.
    tr.execute(QStringLiteral("INSERT INTO VALUES_TEST (ID, T) VALUES (5, ?)"), {hostile.left(20)});
    EXPECT_EQ(tr.queryValue(QStringLiteral("SELECT T FROM VALUES_TEST WHERE ID = 5")).toString(),
              hostile.left(20));
}

TEST_F(FirebirdValues, ReturningAndProcedureOutputsComeBack)
{
    fb::Transaction tr = fixture.database().begin();
    fb::Statement insert = tr.prepare(
        QStringLiteral("INSERT INTO VALUES_TEST (ID, I) VALUES (?, ?) RETURNING ID, I * 2"));
    // The result is the number of rows inserted. The RETURNING values are fetched separately, and
    // the second is 21 * 2 = 42.
    EXPECT_EQ(insert.execute(tr, {7, 21}), 1);
    ASSERT_EQ(insert.returned().size(), 2);
    EXPECT_EQ(insert.returned().at(1).toLongLong(), 42);
    EXPECT_EQ(insert.columnNames().size(), 2);
}

// Another program stored a time with 1/10000 s: read back and bound as it came, it finds its
// row again; shown, it is the time to the millisecond.
TEST_F(FirebirdValues, TimeStampWithTenThousandthsIsFoundByWhatWasRead)
{
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VALUES_TEST (ID, TS) VALUES "
                                  "(1, CAST('2026-03-10 09:00:00.1234' AS TIMESTAMP))"));
        tr.execute(QStringLiteral("INSERT INTO VALUES_TEST (ID, TS) VALUES "
                                  "(2, CAST('2026-03-10 09:00:00.1230' AS TIMESTAMP))"));
        tr.commit();
    }
    fb::Transaction tr = fixture.database().begin();
    const fb::Rows rows = tr.query(QStringLiteral("SELECT TS FROM VALUES_TEST ORDER BY ID"));
    ASSERT_EQ(rows.size(), 2);
    // The variant is kept as it was read. Its toDateTime() drops the last 0.4 ms and gives
    // 09:00:00.123, which is the time of row 2, so binding that would find the wrong row.
    const QVariant fine = rows[0][0];
    EXPECT_EQ(fine.toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0, 123)));
    EXPECT_EQ(rows[1][0].typeId(), QMetaType::QDateTime); // whole milliseconds stay QDateTime
    EXPECT_EQ(
        tr.queryValue(QStringLiteral("SELECT ID FROM VALUES_TEST WHERE TS = ?"), {fine}).toInt(),
        1);
    // Exactly one row may change, which shows that the finer time does not also match its
    // neighbour at .1230.
    EXPECT_EQ(tr.execute(QStringLiteral("UPDATE VALUES_TEST SET I = 5 WHERE TS = ?"), {fine}), 1);
    EXPECT_EQ(
        tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM VALUES_TEST WHERE TS = ?"), {rows[1][0]})
            .toInt(),
        1);
}
