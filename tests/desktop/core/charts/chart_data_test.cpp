/*
 * Reads chart inputs, recorded values, comments and events back from a real test database. The
 * helpers of the fixture write rows in transactions of their own and commit them, then ChartData
 * loads them through the same database object. One test writes through a second attachment to show
 * that a later load picks up new rows. The x values of the chart double as keys: a comment is
 * found again by the instant computed back from x, so that conversion has to be exact.
 */
#include "desktop/core/charts/chart_data.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace desktop::charts;
using testing_support::TestDatabase;

namespace {

// One fixed day in local time, so that ranges and rows differ only by their time.
QDateTime at(int hour, int minute, int msec = 0)
{
    return QDateTime(QDate(2026, 5, 10), QTime(hour, minute, 0, msec));
}

class ChartDataTest : public ::testing::Test
{
protected:
    void addDevice(int id, const QString &name, bool active = true)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, GERAETE_TYP) VALUES (?, ?, ?, 0, '127.0.0.1', "
                                  "4001, 0)"),
                   {id, active, name});
        // A transaction destroyed without a commit would leave nothing for ChartData to find.
        tr.commit();
    }
    // Only updates: the row of the input has to exist already, so addDevice comes first. An UPDATE
    // that matches no row raises no error and would show up merely as a missing input.
    void setInput(int device, int input, const QString &name, bool left, double min, double max)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(
            QStringLiteral("UPDATE VERIDANE_EINSTELLUNGEN SET AKTIV = TRUE, BEZEICHNUNG = ?, "
                           "FARBE = ?, SKALA_LINKS = ?, SKALA_MIN = ?, SKALA_MAX = ? "
                           "WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
            {name, 0x0000ff, left, min, max, device, input});
        tr.commit();
    }
    // Fills inputs 1 and 3 and leaves the other columns NULL; without text3 the row has no
    // comment.
    void addValues(int device, const QDateTime &time, const QVariant &input1,
                   const QVariant &input3, const QVariant &text3 = QVariant::fromValue(nullptr))
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(
            QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1, "
                           "INPUT3, TEXT3) VALUES (?, ?, ?, ?, ?)"),
            {device, time, input1, input3, text3});
        tr.commit();
    }
    void addEvent(int device, int input, int type, const QDateTime &kommt, const QVariant &geht)
    {
        fb::Transaction tr = fixture.database().begin();
        tr.execute(
            QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT, "
                           "GEHT) VALUES (?, ?, ?, ?, ?)"),
            {device, input, type, kommt, geht});
        tr.commit();
    }

    // Declared before data, because members are built in this order and data takes its database
    // from the fixture; they are destroyed in reverse.
    TestDatabase fixture;
    ChartData data{fixture.database()};
};

const QVariant null = QVariant::fromValue(nullptr);

} // namespace

TEST_F(ChartDataTest, InputsOfActiveDevicesInOrder)
{
    // Devices and inputs are stored out of order, so the expected order has to come from the
    // loading. Device 3 is inactive and drops out although its input is active, which leaves three
    // of the four.
    addDevice(4, "Sump");
    addDevice(2, "Becken");
    addDevice(3, "Aus", false);
    setInput(4, 2, "Redox", false, 0, 0);
    setInput(2, 3, "pH", true, 2, 50);
    setInput(2, 1, "Temperatur", true, 0, 0);
    setInput(3, 1, "Egal", true, 0, 0);
    const QList<ChartInput> inputs = data.loadInputs();
    ASSERT_EQ(inputs.size(), 3);
    // The tag is device times ten plus input: 2 and 1 give 21, 4 and 2 give 42.
    EXPECT_EQ(inputs[0].tag(), 21);
    EXPECT_EQ(inputs[1].tag(), 23);
    EXPECT_EQ(inputs[1].axisMin, 2);
    EXPECT_EQ(inputs[1].axisMax, 50);
    // Stored as 0x0000ff: the lowest byte is red, the reverse of the usual RGB order.
    EXPECT_EQ(inputs[1].colour, QColor(255, 0, 0));
    EXPECT_EQ(inputs[2].tag(), 42);
    EXPECT_FALSE(inputs[2].axisLeft);
    EXPECT_EQ(inputs[2].longText(), "Sump : Eingang 2, Redox");
}

TEST_F(ChartDataTest, ValuesOfTheRangeBothEndsIncludedAndNullsLeftOut)
{
    addDevice(2, "Becken");
    addDevice(5, "Anderes");
    // This row and the one at 11:01 lie one minute outside the range, and the one of device 5
    // inside it; their values would show up in the lists if a filter failed.
    addValues(2, at(9, 59), 1, 1);
    addValues(2, at(10, 0), 20.5, null);
    addValues(2, at(10, 10), 30, 7.1, "Futter");
    addValues(2, at(11, 0), 40, 7.2);
    addValues(2, at(11, 1), 1, 1);
    addValues(5, at(10, 30), 99, 99);

    const DeviceValues values = data.loadValues(2, {at(10, 0), at(11, 0)});
    // Counts rows, not values: the row at 10:00 has no value for input 3 but still counts.
    EXPECT_EQ(values.rowCount, 3);
    // The list starts at 0, so inputs[0] holds INPUT1 and inputs[2] holds INPUT3.
    EXPECT_EQ(values.inputs[0].y, (QVector<double>{20.5, 30, 40}));
    EXPECT_EQ(values.inputs[0].x.first(), chartX(at(10, 0)));
    EXPECT_EQ(values.inputs[2].y, (QVector<double>{7.1, 7.2}));
    // Comments only where there are some.
    EXPECT_EQ(values.inputs[2].comments, (QMap<double, QString>{{chartX(at(10, 10)), "Futter"}}));
    EXPECT_TRUE(values.inputs[0].comments.isEmpty());
    // INPUT2 was never written, so its NULLs leave no points.
    EXPECT_TRUE(values.inputs[1].x.isEmpty());
}

TEST_F(ChartDataTest, RefreshSeesRowsStoredByAnotherAttachment)
{
    addDevice(2, "Becken");
    // This first load matters: if its snapshot were kept open, the row committed below would stay
    // invisible to the second load.
    EXPECT_EQ(data.loadValues(2, {at(0, 0), at(23, 0)}).rowCount, 0);
    fb::Database other = fixture.connectAgain();
    fb::Transaction tr = other.begin();
    tr.execute(QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, INPUT1) "
                              "VALUES (2, ?, 5)"),
               {at(12, 0)});
    tr.commit();
    EXPECT_EQ(data.loadValues(2, {at(0, 0), at(23, 0)}).rowCount, 1);
}

TEST_F(ChartDataTest, CommentsStoredAtTheExactInstantAndRefusedWithoutRow)
{
    addDevice(2, "Becken");
    // The 250 ms would be lost if x were kept in whole seconds, and the comment would then miss
    // its row.
    const QDateTime instant = at(10, 10, 250);
    addValues(2, instant, 30, 7.1, "");
    const DeviceValues values = data.loadValues(2, {at(10, 0), at(11, 0)});
    ASSERT_EQ(values.inputs[2].x.size(), 1);
    // The instant comes back from the chart's x exactly, milliseconds included.
    const QDateTime clicked = timeOfChartX(values.inputs[2].x.first());
    EXPECT_EQ(clicked, instant);

    EXPECT_EQ(data.comment(2, 3, clicked), QString()); // a stored empty text offers to add
    // The semicolon and the quotes would damage the statement if the text were pasted into the
    // SQL.
    EXPECT_TRUE(data.setComment(2, 3, clicked, "Wasserwechsel; 'quoted'"));
    EXPECT_EQ(data.comment(2, 3, clicked), "Wasserwechsel; 'quoted'");
    EXPECT_TRUE(data.setComment(2, 3, clicked, ""));
    EXPECT_EQ(data.comment(2, 3, clicked), QString());

    // The instant must match exactly: one millisecond later there is no row, so nothing is stored.
    EXPECT_FALSE(data.setComment(2, 3, clicked.addMSecs(1), "kein Wert"));
    // No value at all means there is no row, in contrast to the empty text of a row without a
    // comment.
    EXPECT_FALSE(data.comment(2, 3, clicked.addMSecs(1)).has_value());
    EXPECT_FALSE(data.setComment(2, 9, clicked, "kein Eingang"));
    // The limit is 100 characters: 101 are refused, not cut, and exactly 100 are accepted.
    EXPECT_FALSE(data.setComment(2, 3, clicked, QString(101, 'x')));
    EXPECT_TRUE(data.setComment(2, 3, clicked, QString(100, 'x')));
}

TEST_F(ChartDataTest, EventsOverlappingTheRange)
{
    addDevice(2, "Becken");
    setInput(2, 3, "pH", true, 0, 0);
    addEvent(2, 0, 0, at(8, 0), at(10, 30));  // overlaps the start
    addEvent(2, 3, 1, at(11, 0), at(11, 30)); // inside
    addEvent(2, 3, 6, at(11, 40), null);      // still open
    addEvent(2, 3, 2, at(6, 0), at(7, 0));    // before
    addEvent(2, 3, 3, at(20, 0), at(21, 0));  // after
    const TimeRange range{at(10, 0), at(12, 0)};
    const QList<EventRow> rows = data.loadEvents(range);
    ASSERT_EQ(rows.size(), 3);
    // Rows come by their start, so the event from 8:00 is first. No settings were stored for input
    // 0, hence its empty name.
    EXPECT_EQ(rows[0].input, 0);
    EXPECT_EQ(rows[0].inputName, QString());
    EXPECT_EQ(rows[1].inputName, "pH");
    EXPECT_EQ(rows[1].type, 1);
    EXPECT_FALSE(rows[2].geht.isValid());
    // The last argument is the present time, which ends events that are still open.
    const QList<EventBar> bars = buildEventBars(rows, range, at(12, 30));
    // The bar is cut to the range: the event began at 8:00, the bar begins at 10:00.
    EXPECT_EQ(bars[0].start, range.from);
    // The end of an open event is not cut: it is 12:30, although the range ends at 12:00.
    EXPECT_EQ(bars[2].end, at(12, 30));
}
