#include "platform/firebird/local_time_stamps.h"
#include "test_environment.h"
#include "zone_for_test.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

struct Span
{
    QDate from;
    int days;
};

// Whole days in steps of a quarter hour, at odd seconds and milliseconds, so that every skipped
// and repeated hour (also half hours) and its edges are met.
int countDifferences(const std::vector<Span> &spans)
{
    fb::LocalTimeStamps stamps;
    int differences = 0;
    for (const Span &span : spans) {
        for (int day = 0; day < span.days; ++day) {
            const QDate date = span.from.addDays(day);
            for (int minute = 0; minute < 24 * 60; minute += 15) {
                for (const QTime time : {QTime(minute / 60, minute % 60, 0, 0),
                                         QTime(minute / 60, minute % 60, 59, 999)}) {
                    const QDateTime expected(date, time);
                    const QDateTime got = stamps.toDateTime(date, time);
                    if (got.isValid() != expected.isValid() ||
                        got.toMSecsSinceEpoch() != expected.toMSecsSinceEpoch() ||
                        got.date() != expected.date() || got.time() != expected.time() ||
                        got.offsetFromUtc() != expected.offsetFromUtc()) {
                        if (++differences <= 5)
                            ADD_FAILURE()
                                << "at " << date.toString(Qt::ISODate).toStdString() << ' '
                                << time.toString().toStdString() << ": "
                                << got.toString(Qt::ISODateWithMs).toStdString() << " instead of "
                                << expected.toString(Qt::ISODateWithMs).toStdString();
                    }
                }
            }
        }
    }
    return differences;
}

} // namespace

TEST(LocalTimeStamps, MatchQDateTimeLocalTimeInEveryZone)
{
    // Two whole years, single years far back and far ahead (beyond the zone files' tables), and
    // the first and last days the database can hold.
    const std::vector<Span> spans{{QDate(2025, 1, 1), 730},
                                  {QDate(1978, 1, 1), 365},
                                  {QDate(2041, 1, 1), 365},
                                  {QDate(1, 1, 1), 2},
                                  {QDate(9999, 12, 30), 2}};
    const char *zones[] = {
        "Europe/Berlin",
        "America/New_York",
        "Australia/Lord_Howe", // half an hour of daylight saving
        "Europe/Dublin",       // winter time is the zone's daylight-saving exception
        "Pacific/Chatham",
        "UTC",
        "CET-1CEST,M3.5.0,M10.5.0/3", // rules without a zone file
    };
    for (const char *zone : zones) {
        SCOPED_TRACE(zone);
        ZoneForTest local(zone);
        EXPECT_EQ(countDifferences(spans), 0);
    }
}

TEST(LocalTimeStamps, ReadBackFromTheDatabaseAsLocalTime)
{
    ZoneForTest local("Europe/Berlin");
    testing_support::TestDatabase fixture;
    fb::Transaction tr = fixture.database().begin();
    tr.execute(
        QStringLiteral("CREATE TABLE STAMPS (ID INTEGER NOT NULL PRIMARY KEY, TS TIMESTAMP)"));
    tr.commit();
    // Ordinary winter and summer times, the repeated hour of October and the skipped hour of
    // March (stored as wall clocks, the way a device's history lines arrive).
    const QList<QPair<QDate, QTime>> walls{{{QDate(2026, 1, 15), QTime(8, 30, 5, 120)},
                                            {QDate(2026, 7, 1), QTime(23, 59, 59, 999)},
                                            {QDate(2026, 10, 25), QTime(2, 30)},
                                            {QDate(2026, 3, 29), QTime(2, 30)}}};
    fb::Transaction write = fixture.database().begin();
    for (int i = 0; i < walls.size(); ++i)
        write.execute(QStringLiteral("INSERT INTO STAMPS (ID, TS) VALUES (?, ?)"),
                      {i, QDateTime(walls[i].first, walls[i].second, Qt::UTC)
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))});
    write.commit();
    fb::Transaction read = fixture.database().begin();
    const auto rows = read.query(QStringLiteral("SELECT ID, TS FROM STAMPS ORDER BY ID"));
    ASSERT_EQ(rows.size(), walls.size());
    for (const fb::Row &row : rows) {
        const auto &wall = walls[row[0].toInt()];
        const QDateTime expected(wall.first, wall.second);
        const QDateTime got = row[1].toDateTime();
        EXPECT_EQ(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        EXPECT_EQ(got.date(), expected.date());
        EXPECT_EQ(got.time(), expected.time());
    }
}
