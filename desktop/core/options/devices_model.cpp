/*
 * Holds the rows of the VERIDANE table for editing, on top of TRowEditModel, which it supplies
 * with the columns, the table description and the values to store. The constructor loads the rows
 * at once, and new rows get their id here before they are stored. A row is adjusted just before it
 * is written, and a refused insert can move it to a higher id.
 */
#include "desktop/core/options/devices_model.h"

namespace desktop {

namespace {

QList<ColumnSpec> deviceColumns()
{
    return {
        {TDevicesModel::tr("ID")},
        {TDevicesModel::tr("Aktiv"), ColumnKind::Check},
        {TDevicesModel::tr("Bezeichnung"), ColumnKind::Text, 0, 0, 50},
        {TDevicesModel::tr("Com-Port"), ColumnKind::Integer, 0, 32767},
        {TDevicesModel::tr("IP-Adresse"), ColumnKind::Text, 0, 0, 20},
        // The column is a SMALLINT.
        {TDevicesModel::tr("Port"), ColumnKind::Integer, 0, 32767},
        {TDevicesModel::tr("Bild"), ColumnKind::Picture},
        {TDevicesModel::tr("Speicher Interval [s]"), ColumnKind::Integer, 0, 32767},
        {TDevicesModel::tr("Gerätetyp"),
         ColumnKind::Choice,
         0,
         2,
         0,
         {TDevicesModel::tr("Veridane"), TDevicesModel::tr("Corvik"),
          TDevicesModel::tr("Ozongenerator")}},
    };
}

// The order must match deviceColumns, because reload takes each result row over as it is.
const QString deviceColumnsSql = QStringLiteral(
    "VERIDANE_ID, AKTIV, BEZEICHNUNG, COMPORT, IP_ADRESSE, PORT, IMAGE, UPDATE_INTERVAL, "
    "GERAETE_TYP");

} // namespace

TDevicesModel::TDevicesModel(TEditSession &session, QObject *parent)
    : TRowEditModel(session, deviceColumns(), parent)
{
    reload();
}

void TDevicesModel::reload()
{
    QList<QVariantList> rows;
    for (const fb::Row &row : session().read([](fb::Transaction &t) {
             return t.query(QStringLiteral("SELECT ") + deviceColumnsSql +
                            QStringLiteral(" FROM VERIDANE ORDER BY VERIDANE_ID"));
         }))
        rows.append(row);
    resetRows(std::move(rows));
}

int TDevicesModel::nextId()
{
    const QVariant max = session().read([](fb::Transaction &t) {
        return t.queryValue(QStringLiteral("SELECT MAX(VERIDANE_ID) FROM VERIDANE"));
    });
    // MAX is NULL for an empty table, which gives 1. With 4 as the highest stored id and unsaved
    // rows 5 and 6, the loop raises the result to 7.
    int id = fb::isNull(max) ? 1 : max.toInt() + 1;
    // Rows added here but not stored yet hold their ids too.
    for (int row = 0; row < rowCount(); ++row)
        if (isNewRow(row))
            id = std::max(id, value(row, IdColumn).toInt() + 1);
    return id;
}

int TDevicesModel::addDevice()
{
    // Values stand in column order: inactive, no name or address, both ports 0, no picture,
    // interval 0 and the first device type.
    return appendNewRow(
        {nextId(), false, QString(), 0, QString(), 0, QVariant::fromValue(nullptr), 0, 0});
}

void TDevicesModel::setPicture(int row, const QByteArray &picture)
{
    // An empty picture is stored as a null value, the same as in a new row.
    setData(index(row, PictureColumn), picture.isEmpty() ? QVariant::fromValue(nullptr) : picture);
}

int TDevicesModel::StorableInterval(int seconds)
{
    // Intervals of 1 and 2 seconds become 0; other values pass unchanged, so 3 stays 3.
    return seconds == 1 || seconds == 2 ? 0 : seconds;
}

RowTable TDevicesModel::table() const
{
    // Counting from zero, 8 is the position of VERIDANE_ID in this list and 5 that of IMAGE; both
    // change if the names are reordered.
    return {QStringLiteral("VERIDANE"),
            {QStringLiteral("AKTIV"), QStringLiteral("BEZEICHNUNG"), QStringLiteral("COMPORT"),
             QStringLiteral("IP_ADRESSE"), QStringLiteral("PORT"), QStringLiteral("IMAGE"),
             QStringLiteral("UPDATE_INTERVAL"), QStringLiteral("GERAETE_TYP"),
             QStringLiteral("VERIDANE_ID")},
            {8},
            {5}}; // the picture is a blob
}

QVariantList TDevicesModel::stored(const QVariantList &row) const
{
    // Must follow the order of names in table(), with the id last, and not the column order of the
    // model.
    return {row.at(ActiveColumn).toBool(), row.at(NameColumn), row.at(ComPortColumn),
            row.at(AddressColumn),         row.at(PortColumn), row.at(PictureColumn),
            row.at(IntervalColumn),        row.at(TypeColumn), row.at(IdColumn)};
}

QString TDevicesModel::rowName(int row) const
{
    const QString name = value(row, NameColumn).toString();
    return name.isEmpty() ? tr("Gerät %1").arg(value(row, IdColumn).toInt())
                          : tr("Gerät %1").arg(name);
}

void TDevicesModel::writeRow(int row, bool isNew)
{
    // Runs before the base class writes, so the adjusted interval is the one that is stored.
    setValue(row, IntervalColumn, StorableInterval(value(row, IntervalColumn).toInt()));
    TRowEditModel::writeRow(row, isNew);
}

void TDevicesModel::insertRefused(int row)
{
    // Another desktop may have taken the id meanwhile: the retry asks for a new one.
    const QVariant max = session().read([](fb::Transaction &t) {
        return t.queryValue(QStringLiteral("SELECT MAX(VERIDANE_ID) FROM VERIDANE"));
    });
    const int id = fb::isNull(max) ? 1 : max.toInt() + 1;
    // The id is only ever raised: with 7 as the stored maximum, a row holding 7 moves to 8, while
    // one holding 9 keeps it.
    if (id > value(row, IdColumn).toInt())
        setValue(row, IdColumn, id);
}

} // namespace desktop
