/*
 * Reads recorded values, events and comments from the database and shapes them for the charts.
 * loadView cuts the plot window to the range, has the server summarise the rows per pixel column
 * on parallel attachments, and falls back to loadValues when the rows are few; then it adds one
 * neighbouring point per side. Events go from loadEvents through buildEventBars to eventAxisRange.
 * Stored times are local wall clock and chart positions are epoch seconds, so the row readers
 * convert through LocalClock. Result columns are read by position, so each SQL text and its reader
 * must change together.
 */
#include "desktop/core/charts/chart_data.h"

#include "desktop/core/charts/chart_time.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>

namespace desktop::charts {

namespace {

// The texts of this file, under one context that lupdate can see.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Charts)
};

// A database null and an empty text both come out as an empty string, so callers of this cannot
// tell them apart.
QString textOf(const QVariant &v)
{
    return fb::isNull(v) ? QString() : v.toString();
}

fb::TransactionOptions readOnly()
{
    fb::TransactionOptions options;
    options.isolation = fb::Isolation::ReadCommitted;
    options.readOnly = true;
    return options;
}

// The column of input n; n is checked by the caller, never taken from outside text.
QString textColumn(int input)
{
    return QStringLiteral("TEXT%1").arg(input);
}

} // namespace

// Packs both numbers into one: device 12 with input 3 gives 123, which tagDevice and tagInput take
// apart again. This works only while the input stays a single digit.
int seriesTag(int deviceId, int input)
{
    return deviceId * 10 + input;
}

int tagDevice(int tag)
{
    return tag / 10;
}

// Returns 0 for a last digit that is no input: 123 gives 3, while 120 and 129 both give 0.
int tagInput(int tag)
{
    const int input = tag % 10;
    return input >= 1 && input <= 8 ? input : 0;
}

QString ChartInput::title() const
{
    return deviceName + QStringLiteral(", ") + inputName;
}

QString ChartInput::shortText() const
{
    return QStringLiteral("A%1E%2").arg(deviceId).arg(input);
}

QString ChartInput::longText() const
{
    return QStringLiteral("%1 : %2 %3, %4")
        .arg(deviceName, Texts::tr("Eingang"), QString::number(input), inputName);
}

// The lowest byte is red, then green, then blue: 255 gives pure red and 65280 pure green. The cast
// to unsigned keeps the shifts well defined for negative numbers, and the top byte is dropped.
QColor colourFromStored(qint32 stored)
{
    const quint32 v = quint32(stored);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

// An unknown type gives an empty text here and black in eventTypeColour; a new type needs a case
// in both.
QString eventTypeText(int type)
{
    switch (type) {
    case 0:
        return Texts::tr("Offline");
    case 1:
        return Texts::tr("oberer Alarm (Software)");
    case 2:
        return Texts::tr("unterer Alarm (Software)");
    case 3:
        return Texts::tr("obere Warnung (Software)");
    case 4:
        return Texts::tr("untere Warnung (Software)");
    case 5:
        return Texts::tr("Alarm Sensor (Hardware)");
    case 6:
        return Texts::tr("Regelung nach oben (+) (Hardware)");
    case 7:
        return Texts::tr("Regelung nach unten (-) (Hardware)");
    default:
        return {};
    }
}

QColor eventTypeColour(int type)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 5:
        return Qt::red;
    case 3:
    case 4:
        return Qt::yellow;
    case 6:
        return QColor(255, 128, 0);
    case 7:
        return QColor(0, 255, 255);
    default:
        return Qt::black;
    }
}

// Events of one device and input share a chart row, counted from 1. A new row starts whenever
// either differs from the event before, so equal pairs must stand next to each other: (3,1),
// (3,1), (3,2) give rows 1, 1, 2. Input 0 stands for the device itself and gets a row like an
// input, but a label without input name.
QList<EventBar> buildEventBars(const QList<EventRow> &rows, const TimeRange &range,
                               const QDateTime &now)
{
    QList<EventBar> bars;
    int row = 0;
    int lastDevice = -1;
    int lastInput = -1;
    for (const EventRow &event : rows) {
        if (event.deviceId != lastDevice || event.input != lastInput) {
            ++row;
            lastDevice = event.deviceId;
            lastInput = event.input;
        }
        EventBar bar;
        bar.row = row;
        bar.type = event.type;
        bar.colour = eventTypeColour(event.type);
        bar.start = std::max(event.kommt, range.from);
        // An invalid geht marks an event that has not ended, so its bar is drawn up to the
        // present.
        if (!event.geht.isValid())
            bar.end = now;
        else if (event.geht > range.to)
            bar.end = range.to;
        else
            bar.end = event.geht;
        const QString kind = eventTypeText(event.type);
        bar.label = event.input != 0 ? QStringLiteral("%1, %2 %3, %4,\n%5")
                                           .arg(event.deviceName, Texts::tr("Eingang"),
                                                QString::number(event.input), event.inputName, kind)
                                     : QStringLiteral("%1, %2").arg(event.deviceName, kind);
        bars << bar;
    }
    return bars;
}

std::optional<AxisRange> eventAxisRange(const QList<EventBar> &bars)
{
    int rows = 0;
    for (const EventBar &bar : bars)
        rows = std::max(rows, bar.row);
    // Up to 19 rows get the fixed scale 0 to 20, so that a few bars keep the same thickness; from
    // row 20 on no range is given and the choice is left to the caller.
    if (rows <= 19)
        return AxisRange{0, 20};
    return std::nullopt;
}

// Seconds since the epoch with the milliseconds as fraction: 1500 ms becomes 1.5. timeOfChartX
// rounds instead of cutting off, so that a fraction a double cannot hold exactly still returns to
// its millisecond.
double chartX(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime timeOfChartX(double x)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(x * 1000.0));
}

std::optional<ShownPart> shownPart(const TimeRange &range, double lower, double upper)
{
    // Only the rows of the range, as the refresh reads them.
    const double from = chartX(range.from);
    const double to = chartX(range.to);
    lower = std::max(lower, from);
    upper = std::min(upper, to);
    // Written as a negation so that a NaN bound, for which every comparison is false, also ends
    // here, together with windows that lie outside the range or have no width.
    if (!(upper > lower))
        return std::nullopt;
    // A clipped edge takes over the range's own QDateTime instead of one converted back from a
    // double. addNeighbours compares these times with the range to see which sides were cut, and a
    // rounding difference would look like a cut.
    return ShownPart{lower,
                     upper,
                     {lower == from ? range.from : timeOfChartX(lower),
                      upper == to ? range.to : timeOfChartX(upper)}};
}

// At least one column is given, since the column count is later used as a divisor.
PlotWindow wholeRange(const TimeRange &range, int columns)
{
    return {chartX(range.from), chartX(range.to), std::max(columns, 1)};
}

ChartData::ChartData(fb::Database &database)
    : database_(database)
{}

// Only active inputs of active devices are listed. Nulls in the numeric fields turn into 0 through
// the QVariant conversions, so a missing colour becomes black and missing scale limits become 0.
QList<ChartInput> ChartData::loadInputs()
{
    fb::Transaction tr = database_.begin(readOnly());
    const fb::Rows rows = tr.query(QStringLiteral(
        "SELECT V.VERIDANE_ID, V.BEZEICHNUNG, E.EINGANG_ID, E.BEZEICHNUNG, E.MASSEINHEIT, "
        "E.FARBE, E.SKALA_LINKS, E.SKALA_MIN, E.SKALA_MAX "
        "FROM VERIDANE V JOIN VERIDANE_EINSTELLUNGEN E ON E.VERIDANE_ID = V.VERIDANE_ID "
        "WHERE V.AKTIV AND E.AKTIV AND E.EINGANG_ID BETWEEN 1 AND 8 "
        "ORDER BY V.VERIDANE_ID, E.EINGANG_ID"));
    QList<ChartInput> inputs;
    for (const fb::Row &r : rows) {
        ChartInput in;
        in.deviceId = r.value(0).toInt();
        in.deviceName = textOf(r.value(1));
        in.input = r.value(2).toInt();
        in.inputName = textOf(r.value(3));
        in.units = textOf(r.value(4));
        in.colour = colourFromStored(r.value(5).toInt());
        in.axisLeft = r.value(6).toBool();
        in.axisMin = r.value(7).toDouble();
        in.axisMax = r.value(8).toDouble();
        inputs << in;
    }
    tr.commit();
    return inputs;
}

namespace {

// Inputs "INPUT1, ..., INPUT8" or with a prefix and a pattern.
QString eachInput(const QString &pattern)
{
    // arg() replaces each %1 of the pattern, so a pattern may name the input more than once:
    // "MIN(INPUT%1), MAX(INPUT%1)" gives sixteen columns, in pairs.
    QStringList parts;
    for (int n = 1; n <= 8; ++n)
        parts << pattern.arg(n);
    return parts.join(QStringLiteral(", "));
}

// The stored time as wall-clock milliseconds: no zone conversion per row in the client.
const QString wallMsColumn =
    QStringLiteral("DATEDIFF(MILLISECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO DATUM_ZEIT)");

qint64 wallMsOf(const QVariant &v)
{
    // BIGINT, or a scaled number where the server gives fractions of a millisecond.
    return v.typeId() == QMetaType::Double ? std::llround(std::floor(v.toDouble()))
                                           : v.toLongLong();
}

// Rows of (wall ms, INPUT1..8, TEXT1..8) into the points; only the inputs with a comment when
// commentedOnly.
void addRows(fb::Cursor &cursor, LocalClock &clock, DeviceValues &values, bool commentedOnly)
{
    while (cursor.next()) {
        const fb::Row &r = cursor.row();
        if (!commentedOnly)
            ++values.rowCount;
        // The same x serves as the point's position and as the key of its comment, so a comment
        // can be found again from its point by exact comparison.
        const double x = double(clock.toEpochMs(wallMsOf(r.at(0)))) / 1000.0;
        for (int n = 0; n < 8; ++n) {
            const QVariant &value = r.at(1 + n);
            // No value means no point, and a text stored beside the missing value is left out with
            // it.
            if (fb::isNull(value))
                continue;
            const QVariant &text = r.at(9 + n);
            const bool commented = !fb::isNull(text) && !text.toString().isEmpty();
            if (commentedOnly && !commented)
                continue;
            SeriesPoints &points = values.inputs[n];
            points.x.append(x);
            points.y.append(value.toDouble());
            if (commented)
                points.comments.insert(x, text.toString());
        }
    }
    cursor.close();
}

std::optional<double> doubleOrNull(const QVariant &v)
{
    if (fb::isNull(v))
        return std::nullopt;
    return v.toDouble();
}

// Per column and input: the first and the last row where the input has a value (wall ms and
// value) and its extremes, and whether any row of the column has a text. Walks the columns of
// one stretch of one offset on the server, each through the primary key, so that nothing is
// sorted and only the columns travel. The first and the last row of the column are read once;
// an input without a value there is looked up alone.
QString columnBlock()
{
    const QString epoch = QStringLiteral("TIMESTAMP '1970-01-01 00:00:00'");
    QString ends;
    // Builds the part run once per input. F and L start from the values of the column's first and
    // last row (R and S); where one is null, that input's own first or last row is searched. If
    // MIN is null the input has no value in the column at all, so both searches are skipped and
    // the times are set to null.
    for (int n = 1; n <= 8; ++n) {
        ends += QStringLiteral(
                    "F%1 = R%1; L%1 = S%1; FT%1 = FT; LT%1 = LT; "
                    "IF (MIN%1 IS NULL) THEN BEGIN FT%1 = NULL; LT%1 = NULL; END ELSE BEGIN "
                    "IF (F%1 IS NULL) THEN SELECT FIRST 1 DATUM_ZEIT, INPUT%1 FROM "
                    "KURVENAUFZEICHNUNG WHERE VERIDANE_ID = :ID AND DATUM_ZEIT >= :TA AND "
                    "DATUM_ZEIT < :TB AND INPUT%1 IS NOT NULL ORDER BY DATUM_ZEIT INTO FT%1, F%1; "
                    "IF (L%1 IS NULL) THEN BEGIN SELECT MAX(DATUM_ZEIT) FROM KURVENAUFZEICHNUNG "
                    "WHERE VERIDANE_ID = :ID AND DATUM_ZEIT >= :TA AND DATUM_ZEIT < :TB AND "
                    "INPUT%1 IS NOT NULL INTO LT%1; SELECT INPUT%1 FROM KURVENAUFZEICHNUNG "
                    "WHERE VERIDANE_ID = :ID AND DATUM_ZEIT = :LT%1 INTO L%1; END END "
                    "FW%1 = DATEDIFF(MILLISECOND FROM %2 TO FT%1); "
                    "LW%1 = DATEDIFF(MILLISECOND FROM %2 TO LT%1); ")
                    .arg(QString::number(n), epoch);
    }
    // A and B are the column's start and the next one's, in milliseconds from O, each rounded up.
    // With SPAN 1000, COLS 3 and SHIFT 0 the columns are 0 to 333, 334 to 666 and 667 to 999: no
    // row is missed or counted twice. Cutting to 0 and SEGLEN keeps the reads inside the stretch.
    // A column without rows reaches no SUSPEND and returns nothing. The order after RETURNS fixes
    // the positions that loadColumns reads: C, N, K, then groups of eight from 3, 11, 19, 27, 35
    // and 43.
    return QStringLiteral(
               "EXECUTE BLOCK (ID INTEGER = ?, O TIMESTAMP = ?, SHIFT BIGINT = ?, SPAN BIGINT = ?, "
               "COLS BIGINT = ?, C0 INTEGER = ?, C1 INTEGER = ?, SEGLEN BIGINT = ?) "
               "RETURNS (C INTEGER, N INTEGER, K INTEGER, %1, %2, %3, %4, %5, %6) AS "
               "DECLARE A BIGINT; DECLARE B BIGINT; DECLARE TA TIMESTAMP; DECLARE TB TIMESTAMP; "
               "DECLARE FT TIMESTAMP; DECLARE LT TIMESTAMP; %7 "
               "BEGIN C = C0; WHILE (C <= C1) DO BEGIN "
               "A = SHIFT + (C * SPAN + COLS - 1) / COLS; "
               "B = SHIFT + ((C + 1) * SPAN + COLS - 1) / COLS; "
               "IF (A < 0) THEN A = 0; IF (B > SEGLEN) THEN B = SEGLEN; "
               "IF (A < B) THEN BEGIN "
               "TA = DATEADD(MOD(A, 86400000) MILLISECOND TO DATEADD(A / 86400000 DAY TO O)); "
               "TB = DATEADD(MOD(B, 86400000) MILLISECOND TO DATEADD(B / 86400000 DAY TO O)); "
               "SELECT COUNT(*), COUNT(COALESCE(%8)), MIN(DATUM_ZEIT), MAX(DATUM_ZEIT), %9 "
               "FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = :ID AND DATUM_ZEIT >= :TA AND "
               "DATUM_ZEIT < :TB ")
               .arg(eachInput(QStringLiteral("FW%1 BIGINT")),
                    eachInput(QStringLiteral("LW%1 BIGINT")),
                    eachInput(QStringLiteral("MIN%1 DOUBLE PRECISION")),
                    eachInput(QStringLiteral("MAX%1 DOUBLE PRECISION")),
                    eachInput(QStringLiteral("F%1 DOUBLE PRECISION")),
                    eachInput(QStringLiteral("L%1 DOUBLE PRECISION")),
                    eachInput(QStringLiteral(
                                  "DECLARE FT%1 TIMESTAMP; DECLARE LT%1 TIMESTAMP; "
                                  "DECLARE R%1 DOUBLE PRECISION; DECLARE S%1 DOUBLE PRECISION;"))
                        .remove(QLatin1Char(',')),
                    eachInput(QStringLiteral("TEXT%1")),
                    eachInput(QStringLiteral("MIN(INPUT%1), MAX(INPUT%1)"))) +
           QStringLiteral("INTO N, K, FT, LT, %1; "
                          "IF (N > 0) THEN BEGIN "
                          "SELECT %2 FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = :ID AND "
                          "DATUM_ZEIT = :FT INTO %3; "
                          "SELECT %2 FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = :ID AND "
                          "DATUM_ZEIT = :LT INTO %4; ")
               .arg(eachInput(QStringLiteral("MIN%1, MAX%1")), eachInput(QStringLiteral("INPUT%1")),
                    eachInput(QStringLiteral("R%1")), eachInput(QStringLiteral("S%1"))) +
           ends + QStringLiteral("SUSPEND; END END C = C + 1; END END");
}

// A part of the columns of one stretch, read on an attachment of its own.
struct ColumnTask
{
    ClockSegment segment;
    // Both ends are included. Two tasks can name the same column when a clock change falls inside
    // it; loadColumns then joins the two partial rows.
    int first = 0;
    int last = 0;
};

// The rows of the block for a few tasks in order, on an attachment of the part's own so that
// the parts run side by side on the server.
QList<fb::Row> readColumns(fb::Database &database, int deviceId, const ColumnGrid &grid,
                           const std::vector<ColumnTask> &tasks)
{
    fb::Transaction tr = database.begin(readOnly());
    fb::Statement block = tr.prepare(columnBlock());
    QList<fb::Row> rows;
    for (const ColumnTask &task : tasks) {
        // Moves the grid's start onto the wall clock, counted from the stretch's own start. With a
        // grid from 10000000, an offset of 3600000 and a stretch from wall time 13600500 the shift
        // is -500: column 0 began 500 ms before the stretch, and the block cuts that part off.
        const qint64 shift = grid.fromMs + task.segment.offsetMs - task.segment.fromWallMs;
        fb::Cursor cursor =
            block.open(tr, {deviceId, LocalClock::wallTime(task.segment.fromWallMs), shift,
                            grid.spanMs(), qint64(grid.columns), task.first, task.last,
                            task.segment.toWallMs - task.segment.fromWallMs});
        while (cursor.next())
            rows << cursor.row();
        cursor.close();
    }
    tr.commit();
    return rows;
}

// The server reads the rows of a range in parallel parts of about this many columns.
constexpr int columnsPerPart = 200;
// Caps the extra database attachments, and the reading threads with them, per loadColumns call.
constexpr int maxParts = 4;

} // namespace

// Reads every row of the range, both ends included, without reduction. loadColumns also ends here
// when a summary would save too little.
DeviceValues ChartData::loadValues(int deviceId, const TimeRange &range)
{
    DeviceValues values;
    values.deviceId = deviceId;
    fb::Transaction tr = database_.begin(readOnly());
    fb::Statement statement =
        tr.prepare(QStringLiteral("SELECT %1, %2, %3 FROM KURVENAUFZEICHNUNG "
                                  "WHERE VERIDANE_ID = ? AND DATUM_ZEIT BETWEEN ? AND ? "
                                  "ORDER BY DATUM_ZEIT")
                       .arg(wallMsColumn, eachInput(QStringLiteral("INPUT%1")),
                            eachInput(QStringLiteral("TEXT%1"))));
    fb::Cursor cursor = statement.open(tr, {deviceId, range.from, range.to});
    LocalClock clock;
    addRows(cursor, clock, values, false);
    tr.commit();
    return values;
}

DeviceValues ChartData::loadView(int deviceId, const TimeRange &range, const PlotWindow &window)
{
    const std::optional<ShownPart> shown = shownPart(range, window.lower, window.upper);
    if (!shown) {
        DeviceValues none;
        none.deviceId = deviceId;
        return none;
    }
    // The columns of the plot's pixels, also where the range begins or ends inside the plot.
    const ColumnGrid grid{std::llround(window.lower * 1000), std::llround(window.upper * 1000),
                          std::max(window.columns, 1)};
    DeviceValues values = loadColumns(deviceId, shown->range, grid);
    // Comes last because the neighbours lie outside the shown part: they must not enter the row
    // count that decides between full and reduced reading.
    addNeighbours(values, range, shown->range);
    return values;
}

// Works in three steps: the parts summarise their columns on the server, the row total decides
// whether loadValues is used instead, and only for a reduced result are the commented rows read as
// well. Either way the points cover both ends of the range given.
DeviceValues ChartData::loadColumns(int deviceId, const TimeRange &range, const ColumnGrid &grid)
{
    DeviceValues values;
    values.deviceId = deviceId;
    LocalClock clock;
    const qint64 fromWall = LocalClock::wallMsOf(range.from);
    const qint64 toWall = LocalClock::wallMsOf(range.to);
    if (toWall < fromWall)
        return values;
    const int columns = grid.columns;

    // The columns of every stretch of one offset, cut into parts read side by side.
    const int parts = std::clamp(columns / columnsPerPart, 1, maxParts);
    const int partColumns = (columns + parts - 1) / parts;
    std::vector<std::vector<ColumnTask>> work(static_cast<size_t>(parts));
    for (const ClockSegment &segment : clock.segments(fromWall, toWall)) {
        const int first = grid.columnOf(segment.fromWallMs - segment.offsetMs);
        const int last = grid.columnOf(segment.toWallMs - 1 - segment.offsetMs);
        for (int c = first; c <= last;) {
            // With parts of 250 columns, a stretch over columns 100 to 600 is cut into 100 to 249,
            // 250 to 499 and 500 to 600. Column 1000 of a grid of 1000, the right edge, would
            // belong to a fifth part: min() puts it into the last one, whose end of 999 lies
            // before it, and max(end, c) still makes a task for it and lets the loop move on.
            const int part = std::min(c / partColumns, parts - 1);
            const int end = std::min(last, (part + 1) * partColumns - 1);
            work[size_t(part)].push_back({segment, c, std::max(end, c)});
            c = std::max(end, c) + 1;
        }
    }
    // The attachments are kept in parts_ for later calls. All of them must exist before the
    // threads below start, because each thread holds a reference to its element.
    while (int(parts_.size()) < parts)
        parts_.emplace_back(database_.params());
    std::vector<std::future<QList<fb::Row>>> reads;
    // The tasks and the grid are passed by reference. That holds even if a get() below throws: a
    // future from std::async waits for its thread when destroyed, and reads is destroyed before
    // work.
    for (size_t part = 0; part < work.size(); ++part)
        reads.push_back(std::async(std::launch::async, readColumns, std::ref(parts_[part]),
                                   deviceId, std::cref(grid), std::cref(work[part])));

    // The columns and the right edge's own.
    const int cells = columns + 1;
    std::vector<std::array<ColumnSummary, 8>> summaries(static_cast<size_t>(cells));
    std::vector<bool> seen(size_t(cells), false);
    std::vector<bool> texts(size_t(cells), false);
    const auto xOf = [&clock](const QVariant &wall) {
        // The 0.0 is only a filler for an input without values in the column; its minimum,
        // maximum, first and last value are then empty too.
        return fb::isNull(wall) ? 0.0 : double(clock.toEpochMs(wallMsOf(wall))) / 1000.0;
    };
    for (auto &read : reads) {
        for (const fb::Row &r : read.get()) {
            // The clamp keeps the number a valid index into the vectors of columns + 1 cells.
            const int c = std::clamp(r.at(0).toInt(), 0, columns);
            values.rowCount += r.at(1).toLongLong();
            texts[size_t(c)] = texts[size_t(c)] || r.at(2).toInt() > 0;
            for (int n = 0; n < 8; ++n) {
                ColumnSummary part;
                part.column = c;
                part.firstX = xOf(r.at(3 + n));
                part.lastX = xOf(r.at(11 + n));
                part.min = doubleOrNull(r.at(19 + n));
                part.max = doubleOrNull(r.at(27 + n));
                part.first = doubleOrNull(r.at(35 + n));
                part.last = doubleOrNull(r.at(43 + n));
                // A column comes twice when two stretches share it. Its part depends on the column
                // number alone, so both rows come from the same read, in the order of the
                // stretches. Assigning instead of merging would lose the earlier one.
                if (seen[size_t(c)])
                    mergeSummary(summaries[size_t(c)][size_t(n)], part);
                else
                    summaries[size_t(c)][size_t(n)] = part;
            }
            seen[size_t(c)] = true;
        }
    }
    // Rows per column of the part shown.
    const qint64 shownColumns =
        grid.columnOf(clock.toEpochMs(toWall)) - grid.columnOf(clock.toEpochMs(fromWall)) + 1;
    // Compares the average density with the limit: for 400 shown columns, up to 400 times
    // rowsPerColumnInFull rows are read again in full, and the summaries are dropped. Only the
    // shown columns count, because a range that fills a small part of the plot would otherwise
    // seem sparse.
    if (values.rowCount <= qint64(rowsPerColumnInFull) * shownColumns)
        return loadValues(deviceId, range);

    // Comments only where there are some: the columns with a text, read row by row.
    DeviceValues commented;
    fb::Transaction tr = database_.begin(readOnly());
    // Comparing a null text with '' gives unknown in SQL, so a row passes only if at least one
    // input has a text that is not empty.
    fb::Statement comments =
        tr.prepare(QStringLiteral("SELECT %1, %2, %3 FROM KURVENAUFZEICHNUNG "
                                  "WHERE VERIDANE_ID = ? AND DATUM_ZEIT BETWEEN ? AND ? AND (%4) "
                                  "ORDER BY DATUM_ZEIT")
                       .arg(wallMsColumn, eachInput(QStringLiteral("INPUT%1")),
                            eachInput(QStringLiteral("TEXT%1")),
                            eachInput(QStringLiteral("TEXT%1 <> ''"))
                                .replace(QStringLiteral(", "), QStringLiteral(" OR "))));
    for (int c = 0; c < cells; ++c) {
        if (!texts[size_t(c)])
            continue;
        // Neighbouring columns with texts are read by one query: marks on 4, 5, 6 and 9 lead to
        // two reads, 4 to 6 and 9 alone.
        int last = c;
        while (last + 1 < cells && texts[size_t(last + 1)])
            ++last;
        // The wall clock of the columns, under either offset around a change.
        const qint64 startMs = grid.columnStartMs(c);
        const qint64 endMs = grid.columnEndMs(last);
        const qint64 before =
            qint64(QDateTime::fromMSecsSinceEpoch(startMs).offsetFromUtc()) * 1000;
        const qint64 after = qint64(QDateTime::fromMSecsSinceEpoch(endMs).offsetFromUtc()) * 1000;
        // The smaller offset at the start and the larger at the end make the span wide enough on
        // both sides of a change. Going from 7200 s to 3600 s, it starts an hour early and ends an
        // hour late by the wall clock. The limits of the range still cut it, so no row outside the
        // range comes in.
        fb::Cursor cursor = comments.open(
            tr,
            {deviceId, LocalClock::wallTime(std::max(fromWall, startMs + std::min(before, after))),
             LocalClock::wallTime(std::min(toWall, endMs + std::max(before, after)))});
        addRows(cursor, clock, commented, true);
        c = last;
    }
    tr.commit();

    values.reduced = true;
    values.grid = grid;
    for (int n = 0; n < 8; ++n) {
        QVector<ColumnSummary> input;
        input.reserve(cells);
        // Columns without rows are left out instead of passed as empty summaries; the rest stay in
        // rising order.
        for (int c = 0; c < cells; ++c)
            if (seen[size_t(c)])
                input.append(summaries[size_t(c)][size_t(n)]);
        values.inputs[n] = columnPoints(input, commented.inputs[n]);
    }
    return values;
}

namespace {

// Per input the last row with a value before B (from A on) and the first after C (up to D),
// as (input, wall ms, value). The key runs upwards only: before B the block looks back over
// growing stretches until it finds a row.
QString neighbourBlock()
{
    QString body;
    for (int n = 1; n <= 8; ++n) {
        // Each stretch ends where the one before began and is twice as long: 60 s, 120 s, 240 s
        // and so on. A value 3600 s back is found in the sixth, as 60 + 120 + ... + 1920 covers
        // 3780 s. T0 is held at A, which ends the loop when there is no value at all. The search
        // after C needs no such steps, because the rising key gives its first row directly.
        body += QStringLiteral(
                    "X = NULL; S = 60; T1 = B; "
                    "WHILE (X IS NULL AND T1 > A) DO BEGIN "
                    "T0 = DATEADD(-S SECOND TO T1); IF (T0 < A) THEN T0 = A; "
                    "SELECT MAX(DATUM_ZEIT) FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = :ID AND "
                    "DATUM_ZEIT >= :T0 AND DATUM_ZEIT < :T1 AND INPUT%1 IS NOT NULL INTO X; "
                    "T1 = T0; S = S * 2; END "
                    "IF (X IS NOT NULL) THEN BEGIN SELECT INPUT%1 FROM KURVENAUFZEICHNUNG WHERE "
                    "VERIDANE_ID = :ID AND DATUM_ZEIT = :X INTO V; N = %1; "
                    "W = DATEDIFF(MILLISECOND FROM %2 TO X); SUSPEND; END "
                    "X = NULL; IF (C < D) THEN SELECT FIRST 1 DATUM_ZEIT, INPUT%1 FROM "
                    "KURVENAUFZEICHNUNG WHERE VERIDANE_ID = :ID AND DATUM_ZEIT > :C AND "
                    "DATUM_ZEIT <= :D AND INPUT%1 IS NOT NULL ORDER BY DATUM_ZEIT INTO X, V; "
                    "IF (X IS NOT NULL) THEN BEGIN N = %1; "
                    "W = DATEDIFF(MILLISECOND FROM %2 TO X); SUSPEND; END ")
                    .arg(QString::number(n), QStringLiteral("TIMESTAMP '1970-01-01 00:00:00'"));
    }
    return QStringLiteral("EXECUTE BLOCK (ID INTEGER = ?, A TIMESTAMP = ?, B TIMESTAMP = ?, "
                          "C TIMESTAMP = ?, D TIMESTAMP = ?) "
                          "RETURNS (N INTEGER, W BIGINT, V DOUBLE PRECISION) AS "
                          "DECLARE X TIMESTAMP; DECLARE S BIGINT; DECLARE T0 TIMESTAMP; "
                          "DECLARE T1 TIMESTAMP; BEGIN ") +
           body + QStringLiteral("END");
}

} // namespace

// Adds at most one point per input on each side that was cut off, so that a line can continue to
// the plot's edge. Comments and rowCount stay as they are.
void ChartData::addNeighbours(DeviceValues &values, const TimeRange &range, const TimeRange &shown)
{
    const bool before = range.from < shown.from;
    const bool after = shown.to < range.to;
    if (!before && !after)
        return;
    fb::Transaction tr = database_.begin(readOnly());
    // A side not wanted is given no room.
    fb::Statement block = tr.prepare(neighbourBlock());
    // On a side not cut off, B equals A or C equals D, and the block's conditions T1 > A and C < D
    // are false from the start.
    fb::Cursor cursor =
        block.open(tr, {values.deviceId, range.from, before ? shown.from : range.from,
                        after ? shown.to : range.to, range.to});
    LocalClock clock;
    while (cursor.next()) {
        const fb::Row &r = cursor.row();
        const int n = r.at(0).toInt();
        if (n < 1 || n > 8)
            continue;
        const double x = double(clock.toEpochMs(wallMsOf(r.at(1)))) / 1000.0;
        SeriesPoints &points = values.inputs[n - 1];
        const double firstShown = chartX(shown.from);
        // A point before the shown part goes to the front, any other to the end. With at most one
        // of each per input, x stays in rising order.
        if (x < firstShown) {
            points.x.prepend(x);
            points.y.prepend(r.at(2).toDouble());
        } else {
            points.x.append(x);
            points.y.append(r.at(2).toDouble());
        }
    }
    cursor.close();
    tr.commit();
}

// Takes events that overlap the range, also those that began before it or have not ended. The left
// join keeps events of input 0, which have no settings row and so get an empty input name.
// buildEventBars relies on the sorting by device and input.
QList<EventRow> ChartData::loadEvents(const TimeRange &range)
{
    fb::Transaction tr = database_.begin(readOnly());
    const fb::Rows rows = tr.query(
        QStringLiteral(
            "SELECT L.VERIDANE_ID, V.BEZEICHNUNG, L.EINGANG_ID, E.BEZEICHNUNG, L.TYP, L.KOMMT, "
            "L.GEHT FROM LOGGING_SENSOR L JOIN VERIDANE V ON V.VERIDANE_ID = L.VERIDANE_ID "
            "LEFT JOIN VERIDANE_EINSTELLUNGEN E ON E.VERIDANE_ID = L.VERIDANE_ID "
            "AND E.EINGANG_ID = L.EINGANG_ID AND L.EINGANG_ID <> 0 "
            "WHERE (L.GEHT >= ? AND L.KOMMT <= ?) OR (L.GEHT IS NULL AND L.KOMMT <= ?) "
            "ORDER BY V.BEZEICHNUNG, L.EINGANG_ID, L.TYP, L.KOMMT"),
        {range.from, range.to, range.to});
    QList<EventRow> events;
    for (const fb::Row &r : rows) {
        EventRow event;
        event.deviceId = r.value(0).toInt();
        event.deviceName = textOf(r.value(1));
        event.input = r.value(2).toInt();
        event.inputName = textOf(r.value(3));
        event.type = r.value(4).toInt();
        event.kommt = r.value(5).toDateTime();
        // Left invalid for an open event, which is how buildEventBars recognises it.
        if (!fb::isNull(r.value(6)))
            event.geht = r.value(6).toDateTime();
        events << event;
    }
    tr.commit();
    return events;
}

// No value means that there is no such row or input, while an empty string means a row without
// comment. The time must match the stored one exactly.
std::optional<QString> ChartData::comment(int deviceId, int input, const QDateTime &at)
{
    if (input < 1 || input > 8)
        return std::nullopt;
    fb::Transaction tr = database_.begin(readOnly());
    const fb::Rows rows = tr.query(QStringLiteral("SELECT %1 FROM KURVENAUFZEICHNUNG "
                                                  "WHERE VERIDANE_ID = ? AND DATUM_ZEIT = ?")
                                       .arg(textColumn(input)),
                                   {deviceId, at});
    tr.commit();
    if (rows.size() != 1)
        return std::nullopt;
    return textOf(rows.first().value(0));
}

bool ChartData::setComment(int deviceId, int input, const QDateTime &at, const QString &text)
{
    // The range check also protects the statement, since the input number becomes part of the
    // column name and cannot be bound as a parameter.
    if (input < 1 || input > 8 || text.size() > maxCommentLength)
        return false;
    fb::Transaction tr = database_.begin();
    // An emptied comment is stored as null, so the column summary, which counts texts that are not
    // null, does not mark its column for a comment read.
    const QVariant value = text.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(text);
    const qint64 changed = tr.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET %1 = ? "
                                                     "WHERE VERIDANE_ID = ? AND DATUM_ZEIT = ?")
                                          .arg(textColumn(input)),
                                      {value, deviceId, at});
    // Zero means that no row has this device and time; only a change of exactly one row is kept.
    if (changed != 1)
        return false; // rolled back
    tr.commit();
    return true;
}

} // namespace desktop::charts
