/*
 * Checks that a chart loaded by pixel columns looks and reads like one holding every row. The
 * fixture stores three days of rows; each comparison loads them in full through ChartData and sets
 * them against the reduced points of loadView or ChartView. Helpers turn both point lists into
 * values per column, since the lists themselves differ. Cursor lookups and row lookups may move
 * points inside a ChartView, so the tests take what they need from a picture before they look
 * anything up. The last two tests cover the shown part of a range and the comment marks without a
 * database.
 */
#include "desktop/core/charts/chart_time.h"
#include "desktop/core/charts/chart_view.h"
#include "test_environment.h"
#include "tests/desktop/core/charts/berlin_time.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace desktop::charts;
using testing_support::TestDatabase;

namespace {

QDateTime at(QDate day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second));
}

const QDate friday(2026, 10, 23);  // the clocks go back on Sunday the 25th
// This gives 12,960 rows. They are spaced by wall time, so the last one is at 23:59:40 on Sunday
// and the hour shown twice is stored once.
constexpr int rows = 3 * 24 * 180; // three days, a row every 20 seconds

// Three days over the autumn change in Berlin: input 1 a wave with a spike every 997 rows,
// input 3 with stretches of NULL, comments now and then (and stored empty texts).
class ChartViewTest : public BerlinTime
{
protected:
    void SetUp() override
    {
        BerlinTime::SetUp();
        fb::Transaction tr = fixture.database().begin();
        tr.execute(QStringLiteral("INSERT INTO VERIDANE (VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, "
                                  "IP_ADRESSE, PORT, GERAETE_TYP) VALUES (2, TRUE, 'Becken', 0, "
                                  "'127.0.0.1', 4001, 0)"));
        tr.execute(
            QStringLiteral(
                "EXECUTE BLOCK (T0 TIMESTAMP = ?, N INTEGER = ?) AS DECLARE I INTEGER = 0; "
                "BEGIN WHILE (I < N) DO BEGIN INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, "
                "DATUM_ZEIT, INPUT1, INPUT3, TEXT1, TEXT3) VALUES (2, DATEADD(:I * 20 SECOND TO "
                ":T0), SIN(:I / 300.0) * 10 + 25 + IIF(MOD(:I, 997) = 0, 50, 0), "
                "IIF(MOD(:I / 500, 4) = 1, NULL, MOD(:I, 89) / 10.0), "
                "IIF(MOD(:I, 2011) = 3, 'Wasserwechsel ' || :I, NULL), "
                "IIF(MOD(:I, 1733) = 5, 'Futter ' || :I, IIF(MOD(:I, 1000) = 7, '', NULL))); "
                "I = I + 1; END END"),
            {at(friday, 0), rows});
        tr.commit();
    }

    TestDatabase fixture;
    ChartData data{fixture.database()};
};

// What a column of the chart shows.
struct Column
{
    double min = 0;
    double max = 0;
    double firstX = 0;
    double firstY = 0;
    double lastX = 0;
    double lastY = 0;
    bool operator==(const Column &) const = default;
};

// Sums up the points by grid column. The first point of a column sets all six values and later
// ones widen them, so a column without points has no entry in the map.
std::map<int, Column> columnsOf(const SeriesPoints &points, const ColumnGrid &grid)
{
    std::map<int, Column> columns;
    for (int i = 0; i < points.x.size(); ++i) {
        const double x = points.x[i];
        const double y = points.y[i];
        // The grid counts in epoch milliseconds and x is in seconds. Rounding keeps a product that
        // lands just below a whole millisecond from falling into the column before.
        const int c = grid.columnOf(std::llround(x * 1000));
        const auto [it, added] = columns.try_emplace(c, Column{y, y, x, y, x, y});
        Column &column = it->second;
        column.min = std::min(column.min, y);
        column.max = std::max(column.max, y);
        if (x < column.firstX)
            column.firstX = x, column.firstY = y;
        // With equal x the later point wins here, while the test for the first point keeps the
        // earlier one.
        if (x >= column.lastX)
            column.lastX = x, column.lastY = y;
    }
    return columns;
}

void expectSameExtremes(const std::map<int, Column> &full, const std::map<int, Column> &reduced,
                        bool firstAndLast, const char *name)
{
    // Equal counts alone do not prove equal columns; if a column is missing from the reduced map,
    // at() below throws and the test fails.
    ASSERT_EQ(full.size(), reduced.size()) << name;
    for (const auto &[c, column] : full) {
        const Column &other = reduced.at(c);
        // Exact comparison is right here: a reduced view has to pick stored values, not compute
        // new ones.
        EXPECT_EQ(other.min, column.min) << name << " column " << c;
        EXPECT_EQ(other.max, column.max) << name << " column " << c;
        if (firstAndLast) {
            EXPECT_EQ(other.firstX, column.firstX) << name << " column " << c;
            EXPECT_EQ(other.firstY, column.firstY) << name << " column " << c;
            EXPECT_EQ(other.lastX, column.lastX) << name << " column " << c;
            EXPECT_EQ(other.lastY, column.lastY) << name << " column " << c;
        }
    }
}

struct ViewCase
{
    const char *name;
    TimeRange range;
    int columns;
    // Whether the load should pick points per column. Three days on 300 columns put about 43 rows
    // in each, and the other reduced cases have at least 6. The cases that keep every row have
    // fewer rows than columns, such as 540 rows on 1200.
    bool reduced;
};

const ViewCase viewCases[] = {
    {"three days on a narrow chart", {at(friday, 0), at(friday.addDays(2), 23, 59, 59)}, 300, true},
    {"three days full width", {at(friday, 0), at(friday.addDays(2), 23, 59, 59)}, 1900, true},
    {"the day of the change",
     {at(friday.addDays(2), 0), at(friday.addDays(2), 23, 59, 59)},
     700,
     true},
    {"odd ends mid-column", {at(friday, 7, 13, 17), at(friday.addDays(1), 19, 2, 41)}, 333, true},
    {"the night of the change zoomed in",
     {at(friday.addDays(2), 1), at(friday.addDays(2), 4)},
     1200,
     false},
    {"beyond the rows", {at(friday.addDays(2), 20), at(friday.addDays(5), 0)}, 800, false},
};

} // namespace

TEST_F(ChartViewTest, ReducedViewDrawsTheSameColumnsAsEveryRow)
{
    for (const ViewCase &c : viewCases) {
        const DeviceValues full = data.loadValues(2, c.range);
        const DeviceValues view = data.loadView(2, c.range, c.columns);
        EXPECT_EQ(view.reduced, c.reduced) << c.name;
        // The count is that of the rows in the range, not of the points left to draw.
        EXPECT_EQ(view.rowCount, full.rowCount) << c.name;
        LocalClock clock;
        // The ends go through the clock because the columns divide real time: the day of the
        // change is 25 hours long, so each of its 700 columns covers about 129 seconds instead of
        // 123.
        const ColumnGrid grid{clock.toEpochMs(LocalClock::wallMsOf(c.range.from)),
                              clock.toEpochMs(LocalClock::wallMsOf(c.range.to)), c.columns};
        for (int n : {0, 2}) {
            const SeriesPoints &all = full.inputs[n];
            const SeriesPoints &shown = view.inputs[n];
            // Fewer points, the same comments where they are.
            if (c.reduced)
                EXPECT_LE(shown.x.size(), 4 * c.columns + all.comments.size()) << c.name;
            else
                EXPECT_EQ(shown.x, all.x) << c.name;
            EXPECT_EQ(shown.comments, all.comments) << c.name << " input " << n + 1;
            // Order matters because lookups in the points search x by bisection.
            EXPECT_TRUE(std::is_sorted(shown.x.cbegin(), shown.x.cend())) << c.name;
            // The first and the last row of each column where the input has a value.
            expectSameExtremes(columnsOf(all, grid), columnsOf(shown, grid), true, c.name);
        }
    }
}

TEST_F(ChartViewTest, CursorReadsTheRowsUnderItAtAnyZoom)
{
    ChartView view(data);
    const TimeRange range{at(friday, 0), at(friday.addDays(2), 23, 59, 59)};
    // The load reports at least all 12,960 rows although far fewer points are kept.
    ASSERT_GT(view.load({2}, range, 400), rows - 1);
    ASSERT_TRUE(view.isReduced(2));
    const DeviceValues full = data.loadValues(2, range);
    const double lower = chartX(range.from);
    const double upper = chartX(range.to);
    // The list is filled before the first lookup, since its last entry is taken from the reduced
    // points and valueAt may change them.
    const double cursors[] = {
        chartX(at(friday, 0, 0, 7)),               // between the first two rows
        chartX(at(friday, 13, 30, 0)),             // on a row
        chartX(at(friday.addDays(1), 5, 17, 33)),  // inside a column
        chartX(at(friday.addDays(2), 2, 30, 10)),  // in the hour shown twice
        chartX(at(friday.addDays(2), 23, 59, 50)), // after the last row
        double(view.points(21).x[1]) + 0.001,      // just after a column's first row
    };
    for (double x : cursors) {
        // A tag is the device times ten plus the input, so 21 and 23 are inputs 1 and 3 of device
        // 2, and tag - 21 is the index into inputs.
        for (int tag : {21, 23}) {
            const SeriesPoints &all = full.inputs[tag - 21];
            const auto [first, last] = shownIndices(all, lower, upper);
            // At 400 columns about 32 rows share one column, so the rows next to the cursor are
            // often not among the points drawn. The value must still be the one interpolated
            // between those stored rows.
            EXPECT_DOUBLE_EQ(view.valueAt(tag, x, lower, upper),
                             InterpolateSeriesValue(all.x, all.y, first, x, last))
                << timeOfChartX(x).toString(Qt::ISODate).toStdString() << " tag " << tag;
        }
    }
    // Zoomed in to a few rows the view holds every row.
    const TimeRange close{at(friday, 12), at(friday, 12, 30)};
    // The loaded range contains this half hour, but its points were picked for much wider columns,
    // so a new load is needed.
    EXPECT_FALSE(view.covers(close, 1000));
    view.load({2}, close, 1000);
    EXPECT_FALSE(view.isReduced(2));
    EXPECT_EQ(view.points(21).x, data.loadValues(2, close).inputs[0].x);
    // A zoom further into it.
    EXPECT_TRUE(view.covers(
        close, PlotWindow{chartX(at(friday, 12, 10)), chartX(at(friday, 12, 20)), 1000}));
}

namespace {

// What a line through the points draws in each pixel column of the window: its lowest and its
// highest value over the column's stretch of time, the lines across the column's edges
// included.
std::map<int, std::pair<double, double>> drawnColumns(const SeriesPoints &points,
                                                      const PlotWindow &window)
{
    std::map<int, std::pair<double, double>> drawn;
    // Seconds of chart time per pixel column.
    const double width = (window.upper - window.lower) / window.columns;
    const auto columnOf = [&](double x) {
        return int(std::floor((x - window.lower) / width));
    };
    const auto add = [&](int c, double y) {
        // Points and edges outside the window are dropped here, so the loop below may hand over
        // column -1 or one past the last.
        if (c < 0 || c >= window.columns)
            return;
        const auto [it, added] = drawn.try_emplace(c, y, y);
        it->second.first = std::min(it->second.first, y);
        it->second.second = std::max(it->second.second, y);
    };
    for (int i = 0; i < points.x.size(); ++i) {
        add(columnOf(points.x[i]), points.y[i]);
        if (i + 1 == points.x.size())
            break;
        const double x0 = points.x[i], y0 = points.y[i];
        const double x1 = points.x[i + 1], y1 = points.y[i + 1];
        const int last = std::min(columnOf(x1), window.columns);
        // Walks the column edges between two neighbouring points. From column 2 to column 5 these
        // are edges 3, 4 and 5, and the line's value at each counts for the columns on both sides.
        // Starting at 0 and stopping at the window's right edge keeps a long line from outside
        // short to walk. Two points in one column cross no edge, so equal x never reaches the
        // division.
        for (int edge = std::max(columnOf(x0) + 1, 0); edge <= last; ++edge) {
            const double x = window.lower + edge * width;
            const double y = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
            add(edge - 1, y);
            add(edge, y);
        }
    }
    return drawn;
}

struct WindowCase
{
    const char *name;
    QDateTime lower;
    QDateTime upper;
    int columns;
    // Whether the window is expected to be read by columns; three hours on 50 columns have nearly
    // 11 rows in each, half an hour on 1000 has fewer rows than columns.
    bool reduced;
};

// Windows of the three days zoomed in and scrolled to their ends. Input 3 has no value from
// 02:46:40 to 05:33:20 on Friday.
const WindowCase windowCases[] = {
    {"zoomed in by columns", at(friday, 6), at(friday, 9), 50, true},
    {"zoomed in to every row", at(friday, 6), at(friday, 6, 30), 1000, false},
    {"the range's last row inside the plot", at(friday.addDays(2), 18), at(friday.addDays(3), 6),
     400, true},
    {"the range's first row inside the plot", at(friday.addDays(-1), 18), at(friday, 6), 400, true},
    {"no value of input 3 in the plot, every row", at(friday, 3), at(friday, 5), 1000, false},
    {"no value of input 3 in the plot, by columns", at(friday, 3), at(friday, 5), 60, true},
};

} // namespace

// A window can show a line without holding a point. From 03:00 to 05:00 input 3 has only the line
// from 5.4 at 02:46:20 to 2.1 at 05:33:20, so the view must also keep the nearest point on either
// side of the window. Without them the drawing would be empty and the cursor would have nothing to
// interpolate.
TEST_F(ChartViewTest, ZoomedWindowDrawsAndReadsAsEveryRowOfTheRange)
{
    const TimeRange range{at(friday, 0), at(friday.addDays(2), 23, 59, 59)};
    const DeviceValues full = data.loadValues(2, range);
    for (const WindowCase &c : windowCases) {
        const PlotWindow window{chartX(c.lower), chartX(c.upper), c.columns};
        ChartView view(data);
        view.load({2}, range, window);
        EXPECT_EQ(view.isReduced(2), c.reduced) << c.name;
        for (int tag : {21, 23}) {
            const SeriesPoints &all = full.inputs[tag - 21];
            const auto drawn = drawnColumns(view.points(tag), window);
            const auto every = drawnColumns(all, window);
            ASSERT_EQ(drawn.size(), every.size()) << c.name << " tag " << tag;
            EXPECT_GT(drawn.size(), 0u) << c.name << " tag " << tag;
            for (const auto &[column, extremes] : every) {
                ASSERT_TRUE(drawn.count(column)) << c.name << " column " << column;
                // Values at column edges are interpolated, so a tiny tolerance absorbs the
                // rounding.
                EXPECT_NEAR(drawn.at(column).first, extremes.first, 1e-9)
                    << c.name << " tag " << tag << " column " << column;
                EXPECT_NEAR(drawn.at(column).second, extremes.second, 1e-9)
                    << c.name << " tag " << tag << " column " << column;
            }
            // The cursor at the plot's edges, mid-plot and right of the last row.
            const auto [first, last] = shownIndices(all, window.lower, window.upper);
            for (double x :
                 {window.lower + 1, window.lower + 7.5, (window.lower + window.upper) / 2,
                  window.upper - 7.5, window.upper - 1}) {
                EXPECT_DOUBLE_EQ(view.valueAt(tag, x, window.lower, window.upper),
                                 InterpolateSeriesValue(all.x, all.y, first, x, last))
                    << c.name << " tag " << tag << " at "
                    << timeOfChartX(x).toString(Qt::ISODate).toStdString();
            }
        }
        // Any smaller part of a window read row by row is drawn by it.
        const PlotWindow inside{window.lower + 60, window.upper - 60, c.columns};
        EXPECT_EQ(view.covers(range, inside), !c.reduced) << c.name;
        // A range that differs by a single second is not covered, even with the same window.
        EXPECT_FALSE(view.covers({range.from, range.to.addSecs(-1)}, window)) << c.name;
    }
}

TEST_F(ChartViewTest, EveryPointDrawnReachesAStoredRow)
{
    const TimeRange range{at(friday, 0), at(friday.addDays(2), 23, 59, 59)};
    const DeviceValues full = data.loadValues(2, range);
    for (const WindowCase &c : windowCases) {
        ChartView view(data);
        view.load({2}, range, {chartX(c.lower), chartX(c.upper), c.columns});
        for (int tag : {21, 23}) {
            const SeriesPoints &all = full.inputs[tag - 21];
            // A copy, not a reference: rowPoint may move points in the view, and the loop has to
            // walk the picture as it was first drawn.
            const SeriesPoints before = view.points(tag);
            for (int i = 0; i < before.x.size(); ++i) {
                // The point i of the picture before, wherever earlier lookups moved others.
                const SeriesPoints &now = view.points(tag);
                // Finds the point again by its value, starting at its old x and going right. One
                // that has moved left is not found this way, unless a later point has the same
                // value, which then is checked instead.
                const auto at = std::lower_bound(now.x.cbegin(), now.x.cend(), before.x[i]);
                int index = int(at - now.x.cbegin());
                while (index < now.x.size() && now.y[index] != before.y[i])
                    ++index;
                if (index == now.x.size())
                    continue; // an extreme that went to its row already
                const std::optional<int> row = view.rowPoint(tag, index);
                ASSERT_TRUE(row) << c.name << " point " << i;
                // The returned index counts in the points as they are after the call, so they are
                // fetched anew.
                const double x = view.points(tag).x[*row];
                const double y = view.points(tag).y[*row];
                const auto stored = std::lower_bound(all.x.cbegin(), all.x.cend(), x);
                ASSERT_TRUE(stored != all.x.cend() && *stored == x)
                    << c.name << " point " << i << " at "
                    << timeOfChartX(x).toString(Qt::ISODateWithMs).toStdString();
                EXPECT_EQ(all.y[int(stored - all.x.cbegin())], y) << c.name << " point " << i;
                // Moved within its column: the same value in the same column.
                EXPECT_EQ(y, before.y[i]) << c.name;
            }
            // After all lookups the drawing must be exactly the one from before: an extreme that
            // moves inside its column changes neither the column's lowest and highest value nor
            // the lines across its edges.
            EXPECT_EQ(drawnColumns(view.points(tag), {chartX(c.lower), chartX(c.upper), c.columns}),
                      drawnColumns(before, {chartX(c.lower), chartX(c.upper), c.columns}))
                << c.name << " tag " << tag;
        }
    }
}

TEST(ShownPart, TheRangeOnTheAxisWithItsOwnEndsKeptExact)
{
    // The end carries 999 milliseconds, which shows whether a range shown to its end returns that
    // end unchanged.
    const TimeRange day{QDateTime(QDate(2026, 7, 1), QTime(0, 0)),
                        QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 999))};
    const double from = chartX(day.from);
    const double to = chartX(day.to);
    const QDateTime nine(QDate(2026, 7, 1), QTime(9, 0));
    const QDateTime five(QDate(2026, 7, 1), QTime(17, 0));
    struct Case
    {
        const char *name;
        double lower;
        double upper;
        std::optional<TimeRange> expected;
    };
    // Each end is cut to the day on its own: dragged two hours to the left, the part starts at
    // midnight and still ends at 17:00. Without any overlap, or with equal bounds, there is no
    // part at all.
    const Case cases[] = {
        {"the whole range", from, to, day},
        {"zoomed out beyond both ends", from - 3600, to + 3600, day},
        {"zoomed in", chartX(nine), chartX(five), TimeRange{nine, five}},
        {"dragged to the left", from - 7200, chartX(five), TimeRange{day.from, five}},
        {"wholly before the range", from - 7200, from - 3600, std::nullopt},
        {"wholly after the range", to + 1, to + 3600, std::nullopt},
        {"no width", chartX(nine), chartX(nine), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<ShownPart> part = shownPart(day, c.lower, c.upper);
        ASSERT_EQ(part.has_value(), c.expected.has_value()) << c.name;
        if (!part)
            continue;
        EXPECT_EQ(part->range, *c.expected) << c.name;
        EXPECT_EQ(part->lower, std::max(c.lower, from)) << c.name;
        EXPECT_EQ(part->upper, std::min(c.upper, to)) << c.name;
    }
}

TEST(CommentMarks, OnlyNonEmptyCommentsThatSitOnAPoint)
{
    SeriesPoints points;
    points.x = {10, 20, 30, 40};
    points.y = {1, 2, 3, 4};
    // The mark takes its height from the point with the same x. No point stands at 25 and the text
    // at 30 is empty, so only 10 and 40 give marks, at heights 1 and 4.
    points.comments = {{10, "Futter"}, {25, "between points"}, {30, ""}, {40, "Wasserwechsel"}};
    EXPECT_EQ(commentMarks(points),
              (QList<CommentMark>{{10, 1, "Futter"}, {40, 4, "Wasserwechsel"}}));
    EXPECT_TRUE(commentMarks(SeriesPoints{}).isEmpty());
}
