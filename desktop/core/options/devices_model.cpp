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
    int id = fb::isNull(max) ? 1 : max.toInt() + 1;
    // Rows added here but not stored yet hold their ids too.
    for (int row = 0; row < rowCount(); ++row)
        if (isNewRow(row))
            id = std::max(id, value(row, IdColumn).toInt() + 1);
    return id;
}

int TDevicesModel::addDevice()
{
    return appendNewRow(
        {nextId(), false, QString(), 0, QString(), 0, QVariant::fromValue(nullptr), 0, 0});
}

void TDevicesModel::setPicture(int row, const QByteArray &picture)
{
    setData(index(row, PictureColumn), picture.isEmpty() ? QVariant::fromValue(nullptr) : picture);
}

int TDevicesModel::StorableInterval(int seconds)
{
    return seconds == 1 || seconds == 2 ? 0 : seconds;
}

void TDevicesModel::writeRow(int row, bool isNew)
{
    setValue(row, IntervalColumn, StorableInterval(value(row, IntervalColumn).toInt()));
    const auto params = [this, row](const auto &at) {
        return QVariantList{at(ActiveColumn).toBool(), at(NameColumn), at(ComPortColumn),
                            at(AddressColumn),         at(PortColumn), at(PictureColumn),
                            at(IntervalColumn),        at(TypeColumn), value(row, IdColumn)};
    };
    const QVariantList values = params([&](int column) { return value(row, column); });
    const QVariantList key{value(row, IdColumn)};
    if (isNew) {
        execute(SessionWrite{
            {QStringLiteral("INSERT INTO VERIDANE (AKTIV, BEZEICHNUNG, COMPORT, IP_ADRESSE, PORT, "
                            "IMAGE, UPDATE_INTERVAL, GERAETE_TYP, VERIDANE_ID) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             values},
            // With its name: another desktop may have taken the id meanwhile.
            {QStringLiteral("SELECT COUNT(*) FROM VERIDANE WHERE VERIDANE_ID = ? AND "
                            "BEZEICHNUNG IS NOT DISTINCT FROM ?"),
             {value(row, IdColumn), value(row, NameColumn)}},
            {QStringLiteral("DELETE FROM VERIDANE WHERE VERIDANE_ID = ?"), key}});
    } else {
        const QString sql = QStringLiteral(
            "UPDATE VERIDANE SET AKTIV = ?, BEZEICHNUNG = ?, COMPORT = ?, IP_ADRESSE = ?, "
            "PORT = ?, IMAGE = ?, UPDATE_INTERVAL = ?, GERAETE_TYP = ? WHERE VERIDANE_ID = ?");
        // Taken back by writing the row as the transaction held it before.
        execute(SessionWrite{
            {sql, values}, {}, {sql, params([&](int column) { return written(row).at(column); })}});
    }
}

void TDevicesModel::insertRefused(int row)
{
    // Another desktop may have taken the id meanwhile: the retry asks for a new one.
    const QVariant max = session().read([](fb::Transaction &t) {
        return t.queryValue(QStringLiteral("SELECT MAX(VERIDANE_ID) FROM VERIDANE"));
    });
    const int id = fb::isNull(max) ? 1 : max.toInt() + 1;
    if (id > value(row, IdColumn).toInt())
        setValue(row, IdColumn, id);
}

} // namespace desktop
