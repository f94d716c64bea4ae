/*
 * Supplies the LOGGING_SENSOR table to the shared log model and turns its numbers into text.
 * loadRows() first reads the device names, then the events of the range, and looks up the sensor
 * names as it builds the entries; cell() then works from memory without a query. The duration of
 * an open event is worked out on demand from the clock passed in. Deleting and restoring a row
 * uses the time stamps as stored, not the ones shown.
 */
#include "desktop/core/options/logging_sensor_model.h"

#include "desktop/core/options/event_duration.h"

namespace desktop {

QString SensorEventTypeText(int type)
{
    // The numbers are the TYP values in the database, so a case may not be renumbered. The texts
    // are translated in the context of TLoggingSensorModel, since a free function has no tr() of
    // its own.
    switch (type) {
    case 0:
        return TLoggingSensorModel::tr("Offline");
    case 1:
        return TLoggingSensorModel::tr("oberer Alarm (Software)");
    case 2:
        return TLoggingSensorModel::tr("unterer Alarm (Software)");
    case 3:
        return TLoggingSensorModel::tr("obere Warnung (Software)");
    case 4:
        return TLoggingSensorModel::tr("untere Warnung (Software)");
    case 5:
        return TLoggingSensorModel::tr("Alarm Sensor (Hardware)");
    case 6:
        return TLoggingSensorModel::tr("Regelung nach oben (+) (Hardware)");
    case 7:
        return TLoggingSensorModel::tr("Regelung nach unten (-) (Hardware)");
    default:
        return {};
    }
}

TLoggingSensorModel::TLoggingSensorModel(fb::Database &database, std::function<QDateTime()> now,
                                         QObject *parent)
    : TEventLogModel(database, parent)
    , now_(std::move(now))
{}

QStringList TLoggingSensorModel::headers() const
{
    return {tr("Gerät"), tr("Sensor"), tr("Typ"), tr("Kommt"), tr("Geht"), tr("Dauer")};
}

void TLoggingSensorModel::loadRows(const QDateTime &from, const QDateTime &to)
{
    // clearRows() leaves the device names alone, so they are emptied here; otherwise a device no
    // longer in the table would keep its old name after the next open().
    deviceNames_.clear();
    for (const fb::Row &row : transaction().query(
             QStringLiteral("SELECT VERIDANE_ID, BEZEICHNUNG FROM VERIDANE ORDER BY BEZEICHNUNG")))
        deviceNames_.insert(row[0].toInt(), row[1].toString());

    const fb::Rows rows = transaction().query(
        QStringLiteral("SELECT VERIDANE_ID, EINGANG_ID, TYP, KOMMT, GEHT FROM LOGGING_SENSOR "
                       "WHERE KOMMT BETWEEN ? AND ? ORDER BY KOMMT DESC"),
        {from, to});
    // Sensor names are looked up once per device and input: 500 events from 4 sensors need at most
    // 4 lookups. An empty name is remembered as well, so a sensor without settings is not queried
    // again.
    QHash<QPair<int, int>, QString> names;
    entries_.reserve(rows.size());
    for (const fb::Row &row : rows) {
        Entry entry{row[0].toInt(),
                    row[1].toInt(),
                    row[2].toInt(),
                    row[3].toDateTime(),
                    fb::isNull(row[4]) ? QDateTime() : row[4].toDateTime(),
                    QString(),
                    row[3],
                    row[4]};
        const QPair<int, int> key(entry.device, entry.input);
        if (!names.contains(key))
            names.insert(key, sensorName(entry.device, entry.input));
        entry.sensorName = names.value(key);
        entries_.append(entry);
    }
}

QString TLoggingSensorModel::sensorName(int device, int input)
{
    // Input 0 stands for the device itself going offline, so no settings row is looked up for it.
    if (input == 0)
        return tr("Offline");
    const fb::Rows rows =
        transaction().query(QStringLiteral("SELECT BEZEICHNUNG FROM VERIDANE_EINSTELLUNGEN "
                                           "WHERE VERIDANE_ID = ? AND EINGANG_ID = ?"),
                            {device, input});
    // Without a single matching settings row the name stays empty, and the event is still listed.
    if (rows.size() != 1)
        return {};
    return tr("Eingang %1, ").arg(input) + rows[0][0].toString();
}

QVariant TLoggingSensorModel::cell(int row, int column) const
{
    const Entry &entry = entries_.at(row);
    switch (column) {
    case DeviceColumn:
        return deviceNames_.value(entry.device);
    case SensorColumn:
        return entry.sensorName;
    case TypeColumn:
        return SensorEventTypeText(entry.type);
    case ComesColumn:
        return LogTimeText(entry.comes);
    case GoesColumn:
        return LogTimeText(entry.goes);
    case DurationColumn: {
        // An open event (no end, or the zero time stamp) runs until now.
        const bool open = !entry.goes.isValid() || entry.goes.date() == QDate(1899, 12, 30);
        // The clock is read at each call, so an open event shows a longer time whenever the cell
        // is drawn again. One that came at 10:00:00 shows "0 d, 01:30:05" at 11:30:05 the same
        // day.
        return EventDuration(entry.comes, open ? now_() : entry.goes);
    }
    default:
        return {};
    }
}

SessionWrite TLoggingSensorModel::deletion(int row) const
{
    const Entry &entry = entries_.at(row);
    // KOMMT is compared for equality, so a value cut to the millisecond could miss the row. The
    // same key serves the delete and the check, and begins the values of the insert.
    const QVariantList key{entry.device, entry.input, entry.type, entry.storedComes};
    return {
        {QStringLiteral("DELETE FROM LOGGING_SENSOR WHERE VERIDANE_ID = ? AND EINGANG_ID = ? "
                        "AND TYP = ? AND KOMMT = ?"),
         key},
        {QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM "
                        "LOGGING_SENSOR WHERE VERIDANE_ID = ? AND EINGANG_ID = ? AND TYP = ? "
                        "AND KOMMT = ?)"),
         key},
        {QStringLiteral("INSERT INTO LOGGING_SENSOR (VERIDANE_ID, EINGANG_ID, TYP, KOMMT, GEHT) "
                        "VALUES (?, ?, ?, ?, ?)"),
         key + QVariantList{entry.storedGoes}},
        {QStringLiteral("LOGGING_SENSOR:%1:%2:%3:%4")
             .arg(entry.device)
             .arg(entry.input)
             .arg(entry.type)
             .arg(entry.storedComes.toString()),
         tr("Ereignis vom %1").arg(LogTimeText(entry.comes))}};
}

} // namespace desktop
