#include "desktop/core/charts/chart_data.h"

#include <QCoreApplication>
#include <cmath>

namespace desktop::charts {

namespace {

// The texts of this file, under one context that lupdate can see.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Charts)
};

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

int seriesTag(int deviceId, int input)
{
    return deviceId * 10 + input;
}

int tagDevice(int tag)
{
    return tag / 10;
}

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

QColor colourFromStored(qint32 stored)
{
    const quint32 v = quint32(stored);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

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
    if (rows <= 19)
        return AxisRange{0, 20};
    return std::nullopt;
}

double chartX(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime timeOfChartX(double x)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(x * 1000.0));
}

ChartData::ChartData(fb::Database &database)
    : database_(database)
{}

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

DeviceValues ChartData::loadValues(int deviceId, const TimeRange &range)
{
    DeviceValues values;
    values.deviceId = deviceId;
    fb::Transaction tr = database_.begin(readOnly());
    fb::Statement statement = tr.prepare(QStringLiteral(
        "SELECT DATUM_ZEIT, INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8, "
        "TEXT1, TEXT2, TEXT3, TEXT4, TEXT5, TEXT6, TEXT7, TEXT8 FROM KURVENAUFZEICHNUNG "
        "WHERE VERIDANE_ID = ? AND DATUM_ZEIT BETWEEN ? AND ? ORDER BY DATUM_ZEIT"));
    fb::Cursor cursor = statement.open(tr, {deviceId, range.from, range.to});
    while (cursor.next()) {
        const fb::Row &r = cursor.row();
        ++values.rowCount;
        const double x = chartX(r.value(0).toDateTime());
        for (int n = 0; n < 8; ++n) {
            const QVariant &value = r.at(1 + n);
            if (fb::isNull(value))
                continue;
            SeriesPoints &points = values.inputs[n];
            points.x.append(x);
            points.y.append(value.toDouble());
            points.comments.append(textOf(r.at(9 + n)));
        }
    }
    cursor.close();
    tr.commit();
    return values;
}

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
        if (!fb::isNull(r.value(6)))
            event.geht = r.value(6).toDateTime();
        events << event;
    }
    tr.commit();
    return events;
}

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
    if (input < 1 || input > 8 || text.size() > maxCommentLength)
        return false;
    fb::Transaction tr = database_.begin();
    const QVariant value = text.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(text);
    const qint64 changed = tr.execute(QStringLiteral("UPDATE KURVENAUFZEICHNUNG SET %1 = ? "
                                                     "WHERE VERIDANE_ID = ? AND DATUM_ZEIT = ?")
                                          .arg(textColumn(input)),
                                      {value, deviceId, at});
    if (changed != 1)
        return false; // rolled back
    tr.commit();
    return true;
}

} // namespace desktop::charts
