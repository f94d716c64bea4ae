/*
 * Checks how come and go events of inputs become rows of LOGGING_SENSOR, where a null GEHT marks a
 * row that is still open. An event passes two steps: stamp() on a ComeGoLog object gives it a
 * time, using what the object remembers of earlier comes, and the static ComeGoLog::write stores
 * it inside a transaction. Tests either do both at once with write() or stamp a list first and
 * hand it to writeRows() as one batch, then read the table back with rows() and times(). The last
 * test looks at stamp() alone and needs no database.
 */
#include "platform/firebird/transaction.h"
#include "qt_printing.h"
#include "service/come_go_log.h"
#include "service/core/come_go_event.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

struct Row
{
    int device;
    int input;
    int type;
    // True while GEHT is null, that is, until something closes the row.
    bool open;
    bool operator==(const Row &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << "{" << r.device << "," << r.input << "," << r.type << "," << r.open << "}";
}

class ComeGoLogTest : public ::testing::Test
{
protected:
    ComeGoLogTest()
    {
        // Devices 1 and 2 must be there and committed first: an event for a device that is not in
        // VERIDANE is refused, and the tests write in other transactions.
        fb::Transaction tr = db.database().begin();
        for (const int id : {1, 2})
            tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, "
                                      "COMPORT, IP_ADRESSE, PORT) VALUES (?, TRUE, ?, 0, '', 0)"),
                       {id, QStringLiteral("Geraet %1").arg(id)});
        tr.commit();
    }

    // Every row, by device, input, type and come time.
    QList<Row> rows()
    {
        fb::Transaction tr = db.database().begin();
        QList<Row> out;
        for (const fb::Row &r : tr.query(QStringLiteral("SELECT VERIDANE_ID, EINGANG_ID, TYP, GEHT "
                                                        "FROM LOGGING_SENSOR ORDER BY VERIDANE_ID, "
                                                        "EINGANG_ID, TYP, KOMMT")))
            out << Row{r[0].toInt(), r[1].toInt(), r[2].toInt(), fb::isNull(r[3])};
        return out;
    }

    // One event now, in a transaction of its own, as the database worker writes it.
    ComeGoRow write(int device, int input, bool come, int type,
                    const QDateTime &now = QDateTime::currentDateTime())
    {
        // The stamp is taken outside the transaction, so what log remembers stays even if the
        // write then throws.
        const ComeGoRow row = log.stamp(device, input, come, type, now);
        writeRows({row});
        return row;
    }

    void writeRows(const QList<ComeGoRow> &rows)
    {
        // One transaction for the whole list: an exception skips commit(), and none of the rows
        // stay.
        fb::Transaction tr = db.database().begin();
        for (const ComeGoRow &row : rows)
            ComeGoLog::write(tr, row);
        tr.commit();
    }

    // KOMMT and GEHT (null: invalid) of the rows of one device, input and type.
    QList<QPair<QDateTime, QDateTime>> times(int device, int input, int type)
    {
        fb::Transaction tr = db.database().begin();
        QList<QPair<QDateTime, QDateTime>> out;
        for (const fb::Row &r :
             tr.query(QStringLiteral("SELECT KOMMT, GEHT FROM LOGGING_SENSOR WHERE VERIDANE_ID = "
                                     "? AND EINGANG_ID = ? AND TYP = ? ORDER BY KOMMT"),
                      {device, input, type}))
            out.append({r[0].toDateTime(), fb::isNull(r[1]) ? QDateTime() : r[1].toDateTime()});
        return out;
    }

    TestDatabase db;
    ComeGoLog log;
};

const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0));

} // namespace

TEST_F(ComeGoLogTest, AGoWithoutAnOpenRowWritesNothing)
{
    write(1, 1, false, come_go::highAlarm);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ComeGoLogTest, ComeOpensAndGoClosesTheRow)
{
    write(1, 1, true, come_go::highAlarm);
    EXPECT_EQ(rows(), (QList<Row>{{1, 1, 1, true}}));
    write(1, 1, false, come_go::highAlarm);
    EXPECT_EQ(rows(), (QList<Row>{{1, 1, 1, false}}));
    fb::Transaction tr = db.database().begin();
    EXPECT_TRUE(tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOGGING_SENSOR WHERE GEHT >= "
                                             "KOMMT")) == 1);
}

TEST_F(ComeGoLogTest, ASecondComeClosesTheFirstAndOpensAnother)
{
    // Within one millisecond: the key of the table still holds.
    write(1, 1, true, come_go::highAlarm);
    // Both comes may get the same clock time. stamp() puts the second one at least 1 ms after the
    // first, so the two rows differ in KOMMT.
    write(1, 1, true, come_go::highAlarm);
    EXPECT_EQ(rows(), (QList<Row>{{1, 1, 1, false}, {1, 1, 1, true}}));
}

TEST_F(ComeGoLogTest, OfflineComeEndsEveryInputEventOfTheDeviceOnly)
{
    write(1, 0, true, come_go::deviceOffline);
    write(1, 0, false, come_go::deviceOffline);
    write(1, 1, true, come_go::highAlarm);
    write(1, 3, true, come_go::regulatingUp);
    write(2, 1, true, come_go::lowWarning);
    write(1, 0, true, come_go::deviceOffline);
    write(1, 0, true, come_go::deviceOffline); // closes the open offline row, opens a new one
    // Three offline rows: the first ended by its go, the second by the next come, the third open.
    // Going offline ended the two input events of device 1, while the low warning of device 2
    // stays open.
    EXPECT_EQ(rows(), (QList<Row>{{1, 0, 0, false},
                                  {1, 0, 0, false},
                                  {1, 0, 0, true},
                                  {1, 1, 1, false},
                                  {1, 3, 6, false},
                                  {2, 1, 4, true}}));
}

TEST_F(ComeGoLogTest, AFailureRollsBackAndIsThrown)
{
    write(1, 1, true, come_go::highAlarm);
    EXPECT_THROW(write(99, 1, true, come_go::highAlarm), fb::Error); // no such device
    EXPECT_EQ(rows(), (QList<Row>{{1, 1, 1, true}}));
}

TEST_F(ComeGoLogTest, RowsKeepTheTimesOfTheirEventsHoweverLateTheyAreWritten)
{
    // A come and its go that waited together, for an outage, long after the alarm.
    const ComeGoRow come = log.stamp(1, 1, true, come_go::highAlarm, t0);
    const ComeGoRow go = log.stamp(1, 1, false, come_go::highAlarm, t0.addMSecs(2000));
    // The row must take its times from the stamps, not from the moment of writing.
    writeRows({come, go});
    EXPECT_EQ(times(1, 1, come_go::highAlarm),
              (QList<QPair<QDateTime, QDateTime>>{{t0, t0.addMSecs(2000)}}));
}

TEST_F(ComeGoLogTest, WritingRowsAgainChangesNothing)
{
    // The answer to a commit was lost: the same rows are written a second time, in one batch.
    const QList<ComeGoRow> batch{
        log.stamp(1, 1, true, come_go::highAlarm, t0),
        log.stamp(1, 1, false, come_go::highAlarm, t0.addMSecs(1000)),
        log.stamp(1, 1, true, come_go::highAlarm, t0.addMSecs(2000)),
        log.stamp(1, 0, true, come_go::deviceOffline, t0.addMSecs(3000)),
        log.stamp(1, 1, true, come_go::lowWarning, t0.addMSecs(4000)),
    };
    writeRows(batch);
    const QList<Row> once = rows();
    const auto alarmTimes = times(1, 1, come_go::highAlarm);
    // The repeated comes must find their rows instead of opening new ones, and the offline come of
    // 3000 ms must not end the warning that came later, at 4000 ms.
    writeRows(batch);
    EXPECT_EQ(rows(), once);
    EXPECT_EQ(times(1, 1, come_go::highAlarm), alarmTimes);
    // The second alarm has no go of its own; the offline come ends it at 3000 ms.
    EXPECT_EQ(alarmTimes, (QList<QPair<QDateTime, QDateTime>>{
                              {t0, t0.addMSecs(1000)}, {t0.addMSecs(2000), t0.addMSecs(3000)}}));
    EXPECT_EQ(once,
              (QList<Row>{{1, 0, 0, true}, {1, 1, 1, false}, {1, 1, 1, false}, {1, 1, 4, true}}));
}

TEST(ComeGoLogStamp, NeverDatesAnEventBeforeTheComeItEnds)
{
    struct Case
    {
        const char *what;
        int input;
        bool come;
        int type;
        qint64 atMs; // wall clock, after a come of input 1, type 1 at t0 + 5 ms
        qint64 expectedMs;
    };
    // A go, or an offline come that ends the input's come, is moved up to the come's 5 ms if the
    // clock says 3. A second come of the same type is moved to 6 ms, one past the first, since it
    // opens a row of its own. Type 3 has no earlier come and keeps its 3 ms.
    const Case cases[] = {
        {"a later go keeps its time", 1, false, 1, 9, 9},
        {"a go in the same instant", 1, false, 1, 5, 5},
        {"a go the clock puts earlier", 1, false, 1, 3, 5},
        {"a second come in the same instant", 1, true, 1, 5, 6},
        {"another type keeps its time", 1, true, 3, 3, 3},
        {"going offline ends the input's come", 0, true, 0, 3, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, because stamp() remembers the comes it has seen.
        ComeGoLog fresh;
        fresh.stamp(1, 1, true, come_go::highAlarm, t0.addMSecs(5));
        EXPECT_EQ(fresh.stamp(1, c.input, c.come, c.type, t0.addMSecs(c.atMs)).at,
                  t0.addMSecs(c.expectedMs));
    }
}
