/*
 * Checks how the tab-separated history lines of a device become records: a stamp without a year
 * gets one from today's date, a first pass keeps only lines shaped like data, and the reader turns
 * such a line into an instant, eight optional values and a fault flag. The year rule and the first
 * pass run over parameter tables whose case names are built from the case itself. The last test
 * holds the reader with a shared LocalTimeStamps against the same reader without it, zone by zone,
 * so the plain path supplies the expected results.
 */
#include "case_name.h"
#include "qt_printing.h"
#include "service/core/history_lines.h"
#include "zone_for_test.h"

#include <gtest/gtest.h>

namespace {

// Marks all eight inputs as taken, so an empty value in a result comes from the text alone.
const std::array<bool, 8> all{true, true, true, true, true, true, true, true};
const std::optional<double> N;

struct YearCase
{
    const char *stamp;
    QDate today;
    std::optional<QString> expected;
};

class YearRuleTest : public ::testing::TestWithParam<YearCase>
{};

// Only the month decides the year: on 15.03.2026 the months 12 and 4 lie ahead and become 2025,
// while 16.03. stays in 2026 although that day is still to come.
TEST_P(YearRuleTest, InsertsTheYearAfterTheMonth)
{
    EXPECT_EQ(withYear(QString::fromUtf8(GetParam().stamp), GetParam().today), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YearRuleTest,
    ::testing::Values(
        YearCase{"14.12. 10:15", QDate(2026, 3, 15), QStringLiteral("14.12.2025 10:15")},
        YearCase{"14.03. 10:15", QDate(2026, 3, 15), QStringLiteral("14.03.2026 10:15")},
        YearCase{"16.03. 10:15", QDate(2026, 3, 15), QStringLiteral("16.03.2026 10:15")},
        YearCase{"01.04. 00:00", QDate(2026, 3, 15), QStringLiteral("01.04.2025 00:00")},
        YearCase{"14.01. 08:00", QDate(2026, 12, 31), QStringLiteral("14.01.2026 08:00")},
        YearCase{"31.12. 23:59", QDate(2026, 12, 31), QStringLiteral("31.12.2026 23:59")},
        // The month is read where the device prints it, whatever the length.
        YearCase{"01.02. 3:04", QDate(2026, 3, 15), QStringLiteral("01.02.2026 3:04")},
        YearCase{"1.2. 03:04", QDate(2026, 3, 15), std::nullopt},
        YearCase{"14.1x. 10:15", QDate(2026, 3, 15), std::nullopt},
        YearCase{"14. 1. 10:15", QDate(2026, 3, 15), std::nullopt},
        YearCase{"14.0", QDate(2026, 3, 15), std::nullopt}),
    [](const auto &info) {
        // gtest needs names that are unique within the suite, so the date joins the stamp; the
        // same stamp may then stand in the table with another today.
        return caseName(std::string_view(info.param.stamp)) + "_on_" +
               info.param.today.toString(QStringLiteral("yyyyMMdd")).toStdString();
    });

struct CheckCase
{
    const char *line;
    bool kept;
};

class CheckingPassTest : public ::testing::TestWithParam<CheckCase>
{};

TEST_P(CheckingPassTest, KeepsNineFieldsThatAreNoHeader)
{
    EXPECT_EQ(isHistoryLine(QString::fromUtf8(GetParam().line)), GetParam().kept);
}

// Empty fields do not count: the second case has tabs doubled, in front and behind, yet nine
// filled fields. Eight or ten are refused, and so is the header, which has nine but begins with
// Datum instead of a stamp.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckingPassTest,
    ::testing::Values(CheckCase{"12.03. 10:00\t1\t2\t3\t4\t5\t6\t7\t8", true},
                      CheckCase{"\t12.03. 10:00\t\t1\t2\t3\t4\t5\t6\t7\t8\t\t", true},
                      CheckCase{"12.03. 10:00\t1\t2\t3\t4\t5\t6\t7", false},
                      CheckCase{"12.03. 10:00\t1\t2\t3\t4\t5\t6\t7\t8\t9", false},
                      CheckCase{"Datum\tE1\tE2\tE3\tE4\tE5\tE6\tE7\tE8", false},
                      CheckCase{"E1 (Te ) 25.3   \xc2\xb0"
                                "C",
                                false},
                      CheckCase{"", false}),
    [](const auto &info) { return caseName(std::string_view(info.param.line)); });

TEST(HistoryLine, ReadsValuesWithNoneForXAndInputsNotTaken)
{
    // The eighth flag is false, so the 3 in the last column is dropped. An x gives an empty value
    // as well, and neither makes the line faulty.
    const auto r =
        readHistoryLine(QStringLiteral("14.12. 10:15\t7.25\t-1.5\tx\tx\tx\tx\tx\t3"),
                        QDate(2026, 3, 15), {true, true, true, true, true, true, true, false});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at, QDateTime(QDate(2025, 12, 14), QTime(10, 15)));
    EXPECT_EQ(r->values, (std::array<std::optional<double>, 8>{7.25, -1.5, N, N, N, N, N, N}));
    EXPECT_FALSE(r->faulty);
}

TEST(HistoryLine, ANonNumberMakesTheLineFaultyAndLeavesThatValueEmpty)
{
    // The comma, the overflow of 1e999 and nan each fail to give a finite number. Only their own
    // three places stay empty; 4 to 8 are still read.
    const auto r = readHistoryLine(QStringLiteral("14.03. 10:15\t7,2\t1e999\tnan\t4\t5\t6\t7\t8"),
                                   QDate(2026, 3, 15), all);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->faulty);
    EXPECT_EQ(r->values, (std::array<std::optional<double>, 8>{N, N, N, 4, 5, 6, 7, 8}));
}

TEST(HistoryLine, AnImpossibleDateGivesNoInstantAndAMonthNotNumberNoRecord)
{
    // Month 02 can be read, so a record comes back, but 31 February leaves its instant invalid. A
    // month that is no number gives no record at all.
    const auto r = readHistoryLine(QStringLiteral("31.02. 10:15\t1\t2\t3\t4\t5\t6\t7\t8"),
                                   QDate(2026, 3, 15), all);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->at.isValid());
    EXPECT_FALSE(readHistoryLine(QStringLiteral("31.ab. 10:15\t1\t2\t3\t4\t5\t6\t7\t8"),
                                 QDate(2026, 3, 15), all));
}

} // namespace

TEST(HistoryLineStamps, WithTheZoneReadOnceTheyAreWhatQDateTimeReads)
{
    // Ordinary stamps, the repeated and the skipped hour of each zone's changes, and stamps
    // that are no date or not of the usual shape.
    const char *const stamps[] = {"14.12. 10:15", "29.03. 02:30", "29.03. 03:00", "25.10. 02:30",
                                  "25.10. 03:00", "08.03. 02:30", "01.11. 01:30", "31.02. 01:00",
                                  "14.12. 24:00", "1.12. 10:15",  "14.12. 1:15",  "14.12. 10:1"};
    for (const char *zone : {"Europe/Berlin", "America/New_York", "UTC"}) {
        SCOPED_TRACE(zone);
        // The zone has to be set before times is made, and each zone gets a fresh one, as what it
        // has read holds for one zone only.
        ZoneForTest local(zone);
        fb::LocalTimeStamps times;
        for (const char *stamp : stamps) {
            SCOPED_TRACE(stamp);
            const QString line =
                QString::fromLatin1(stamp) + QStringLiteral("\t1\tx\tx\tx\tx\tx\tx\tx");
            // On 31 December no month lies ahead, so the valid stamps fall in 2026, where 29.03.
            // and 25.10. are Berlin's clock changes and 08.03. and 01.11. New York's.
            const auto expected = readHistoryLine(line, QDate(2026, 12, 31), all);
            const auto got = readHistoryLine(line, QDate(2026, 12, 31), all, &times);
            ASSERT_EQ(got.has_value(), expected.has_value());
            if (!expected)
                continue;
            EXPECT_EQ(got->at.isValid(), expected->at.isValid());
            EXPECT_EQ(got->at, expected->at);
            // QDateTime compares the moment in time, so the local date and time are checked apart:
            // two equal moments could still show different clock times.
            EXPECT_EQ(got->at.date(), expected->at.date());
            EXPECT_EQ(got->at.time(), expected->at.time());
            EXPECT_EQ(got->values, expected->values);
        }
    }
}
