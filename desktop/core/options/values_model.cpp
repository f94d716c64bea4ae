#include "desktop/core/options/values_model.h"

#include "platform/firebird/error.h"

namespace desktop {

namespace {

QList<ColumnSpec> valueColumns()
{
    QList<ColumnSpec> columns{{TValuesModel::tr("Datum / Zeit"), ColumnKind::DateTime}};
    for (int i = 1; i <= 8; ++i)
        columns.append(
            {TValuesModel::tr("Input %1").arg(i), ColumnKind::Number2, 0, 0, 0, {}, true});
    for (int i = 1; i <= 8; ++i)
        columns.append({TValuesModel::tr("Text %1").arg(i), ColumnKind::Text, 0, 0, 100});
    return columns;
}

const QString valueColumnsSql = QStringLiteral(
    "DATUM_ZEIT, INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8, TEXT1, TEXT2, "
    "TEXT3, TEXT4, TEXT5, TEXT6, TEXT7, TEXT8");

const QString insertSql = QStringLiteral("INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, ") +
                          valueColumnsSql +
                          QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?, ?, ?)");

const QString updateSql = QStringLiteral(
    "UPDATE KURVENAUFZEICHNUNG SET VERIDANE_ID = ?, DATUM_ZEIT = ?, INPUT1 = ?, INPUT2 = ?, "
    "INPUT3 = ?, INPUT4 = ?, INPUT5 = ?, INPUT6 = ?, INPUT7 = ?, INPUT8 = ?, TEXT1 = ?, "
    "TEXT2 = ?, TEXT3 = ?, TEXT4 = ?, TEXT5 = ?, TEXT6 = ?, TEXT7 = ?, TEXT8 = ? "
    "WHERE VERIDANE_ID = ? AND DATUM_ZEIT = ?");

// The value columns, each as the row holds it (NULL as NULL), after the key.
QString sameValuesSql()
{
    QString sql;
    for (int i = 1; i <= 8; ++i)
        sql += QStringLiteral(" AND INPUT%1 IS NOT DISTINCT FROM ?").arg(i);
    for (int i = 1; i <= 8; ++i)
        sql += QStringLiteral(" AND TEXT%1 IS NOT DISTINCT FROM ?").arg(i);
    return sql;
}

} // namespace

TValuesModel::TValuesModel(fb::Database &database, qint64 rowLimit, QObject *parent)
    // The base only keeps the reference; the session exists before its first use.
    : TRowEditModel(session_, valueColumns(), parent)
    , session_(database)
    , rowLimit_(rowLimit)
{}

TValuesModel::~TValuesModel() = default;

QStringList TValuesModel::deviceNames()
{
    QStringList names;
    for (const fb::Row &row : session().read([](fb::Transaction &t) {
             return t.query(QStringLiteral("SELECT BEZEICHNUNG FROM VERIDANE WHERE AKTIV = TRUE"));
         }))
        names << row[0].toString();
    return names;
}

std::optional<int> TValuesModel::deviceId(const QString &name)
{
    const fb::Rows rows = session().read([&](fb::Transaction &t) {
        return t.query(QStringLiteral("SELECT VERIDANE_ID FROM VERIDANE WHERE BEZEICHNUNG = ?"),
                       {name});
    });
    if (rows.size() != 1)
        return std::nullopt;
    return rows[0][0].toInt();
}

TValuesModel::LoadResult TValuesModel::load(int device, const QDateTime &from, const QDateTime &to,
                                            QString *error)
{
    clear();
    try {
        return session().read(
            [&](fb::Transaction &transaction) { return loadRows(transaction, device, from, to); });
    } catch (const fb::Error &e) {
        if (error)
            *error = session().failure(e).userText();
        return LoadResult::Failed;
    }
}

TValuesModel::LoadResult TValuesModel::loadRows(fb::Transaction &transaction, int device,
                                                const QDateTime &from, const QDateTime &to)
{
    {
        const qint64 count =
            transaction
                .queryValue(QStringLiteral("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE "
                                           "VERIDANE_ID = ? AND DATUM_ZEIT BETWEEN ? AND ?"),
                            {device, from, to})
                .toLongLong();
        if (count > rowLimit_)
            return LoadResult::TooManyRows;
        QList<QVariantList> rows;
        rows.reserve(count);
        fb::Statement statement = transaction.prepare(
            QStringLiteral("SELECT ") + valueColumnsSql +
            QStringLiteral(" FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = ? AND DATUM_ZEIT "
                           "BETWEEN ? AND ? ORDER BY DATUM_ZEIT"));
        fb::Cursor cursor = statement.open(transaction, {device, from, to});
        while (cursor.next()) {
            QVariantList row = cursor.row();
            row << device << row.first();
            rows.append(std::move(row));
        }
        resetRows(std::move(rows));
        device_ = device;
        return LoadResult::Loaded;
    }
}

void TValuesModel::clear()
{
    resetRows({});
    device_.reset();
}

int TValuesModel::addRow(const QDateTime &now)
{
    const QDateTime second(now.date(),
                           QTime(now.time().hour(), now.time().minute(), now.time().second()));
    QVariantList row{second};
    for (int i = 0; i < 16; ++i)
        row << QVariant::fromValue(nullptr);
    row << device_.value_or(0) << QVariant::fromValue(nullptr);
    return appendNewRow(std::move(row));
}

void TValuesModel::writeRow(int row, bool isNew)
{
    QVariantList values{value(row, DeviceKey)};
    for (int column = TimeColumn; column < DeviceKey; ++column)
        values << value(row, column);
    if (isNew) {
        const QVariantList key{value(row, DeviceKey), value(row, TimeColumn)};
        execute(SessionWrite{
            {insertSql, values},
            // The whole row: another desktop may have stored one at the same time.
            {QStringLiteral("SELECT COUNT(*) FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = ? AND "
                            "DATUM_ZEIT = ?") +
                 sameValuesSql(),
             values},
            {QStringLiteral("DELETE FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = ? AND "
                            "DATUM_ZEIT = ?"),
             key}});
    } else {
        // Taken back by writing the row as it was over the row it became.
        QVariantList undo{written(row).at(DeviceKey)};
        for (int column = TimeColumn; column < DeviceKey; ++column)
            undo << written(row).at(column);
        undo << value(row, DeviceKey) << value(row, TimeColumn);
        values << value(row, DeviceKey) << value(row, TimeKey);
        execute(SessionWrite{{updateSql, values}, {}, {updateSql, undo}});
    }
    setValue(row, TimeKey, value(row, TimeColumn));
}

void TValuesModel::deleteRow(int row)
{
    const QVariantList key{value(row, DeviceKey), value(row, TimeKey)};
    QVariantList stored{written(row).at(DeviceKey)};
    for (int column = TimeColumn; column < DeviceKey; ++column)
        stored << written(row).at(column);
    execute(SessionWrite{
        {QStringLiteral("DELETE FROM KURVENAUFZEICHNUNG WHERE VERIDANE_ID = ? AND DATUM_ZEIT = ?"),
         key},
        {QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM "
                        "KURVENAUFZEICHNUNG WHERE VERIDANE_ID = ? AND DATUM_ZEIT = ?)"),
         key},
        {insertSql, stored}});
}

QString TValuesModel::commit()
{
    const QString error = storeAll();
    if (!error.isEmpty())
        return error;
    return session_.commit().userText();
}

QString TValuesModel::rollback()
{
    return session_.rollback().userText();
}

} // namespace desktop
