#include "qt_printing.h"
#include "service/come_go_event.h"
#include "service/come_go_log.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

struct Row
{
    int device;
    int input;
    int type;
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

    void write(int device, int input, bool come, int type)
    {
        log.write(db.database(), device, input, come, type);
    }

    TestDatabase db;
    ComeGoLog log;
};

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
