/*
 * Loads and edits the recorded values of one device, with reads and writes going through one edit
 * session. A row in memory holds 19 values: the time, eight inputs and eight texts as shown, then
 * the hidden device and time under which the record is stored. The hidden time lets the user
 * change the shown one without losing track of the record. Loading replaces the rows; commit()
 * stores pending edits before it ends the transaction.
 */
#include "desktop/core/options/values_model.h"

#include "platform/firebird/error.h"

#include <QLocale>

namespace desktop {

namespace {

// The order must match the Column enum and valueColumnsSql, since a value is found by its position
// alone. The two hidden keys have no entry here.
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

} // namespace

TValuesModel::TValuesModel(fb::Database &database, qint64 rowLimit, QObject *parent)
    // The base only keeps the reference; the session exists before its first use.
    : TRowEditModel(session_, valueColumns(), parent, false)
    , session_(database)
    , rowLimit_(rowLimit)
{
    watchSession();
}

TValuesModel::~TValuesModel()
{
    // Must happen in this destructor: session_ is destroyed before the base class, so the base
    // could no longer reach it.
    unwatchSession();
}

QStringList TValuesModel::deviceNames()
{
    QStringList names;
    for (const fb::Row &row : session().read([](fb::Transaction &t) {
             return t.query(QStringLiteral("SELECT BEZEICHNUNG FROM VERIDANE WHERE AKTIV = TRUE"));
         }))
        names << row[0].toString();
    return names;
}

// An unknown name and a name held by two devices both give nothing, so rows of the wrong device
// are not picked by chance. Database errors pass on to the caller as fb::Error.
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
    // Emptied first, so that TooManyRows and Failed both leave no rows and no loaded device.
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
        // Counting first avoids pulling a huge range into memory. A count equal to the limit still
        // loads: with 500000, the first refused count is 500001.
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
            // Appends DeviceKey (index 17) and TimeKey (index 18). TimeKey starts as a copy of the
            // time just read and stays when the user edits column 0.
            row << device << row.first();
            rows.append(std::move(row));
        }
        // Handed over only when the cursor is through; an error halfway leaves the table empty
        // rather than partly filled.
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
    // Drops the milliseconds: 10:15:30.750 becomes 10:15:30.
    const QDateTime second(now.date(),
                           QTime(now.time().hour(), now.time().minute(), now.time().second()));
    QVariantList row{second};
    // Eight inputs and eight texts, all null. The count must follow the columns, or the keys
    // appended next would land at the wrong index.
    for (int i = 0; i < 16; ++i)
        row << QVariant::fromValue(nullptr);
    // TimeKey stays null until writeRow() has stored the row, as there is no stored time yet.
    row << device_.value_or(0) << QVariant::fromValue(nullptr);
    return appendNewRow(std::move(row));
}

// Names 18 columns, the two keys first. stored() must return its values in this same order.
RowTable TValuesModel::table() const
{
    RowTable table{QStringLiteral("KURVENAUFZEICHNUNG"),
                   {QStringLiteral("VERIDANE_ID"), QStringLiteral("DATUM_ZEIT")},
                   {0, 1}};
    for (int i = 1; i <= 8; ++i)
        table.columns << QStringLiteral("INPUT%1").arg(i);
    for (int i = 1; i <= 8; ++i)
        table.columns << QStringLiteral("TEXT%1").arg(i);
    return table;
}

// Moves the device to the front and takes indexes 0 to 16 after it: time, inputs, texts. That
// makes 18 values, matching table().
QVariantList TValuesModel::stored(const QVariantList &row) const
{
    // The time as it was read, 1/10000 s included, until the user changes it.
    return QVariantList{row.at(DeviceKey)} + row.mid(TimeColumn, DeviceKey - TimeColumn);
}

QString TValuesModel::rowName(int row) const
{
    const QDateTime when = value(row, TimeColumn).toDateTime();
    return tr("Werte vom %1 %2")
        .arg(QLocale().toString(when.date(), QLocale::ShortFormat),
             when.time().toString(QStringLiteral("HH:mm:ss")));
}

// The base writes while TimeKey still holds the earlier time; only afterwards does the key take
// the new one. A later change of the same row then refers to the record as it is now stored.
void TValuesModel::writeRow(int row, bool isNew)
{
    TRowEditModel::writeRow(row, isNew);
    setValue(row, TimeKey, value(row, TimeColumn));
}

void TValuesModel::deleteRow(int row)
{
    execute(rowWrite(row, true));
}

QString TValuesModel::commit()
{
    // A refused row ends the commit here, with the transaction still open and the edits kept for a
    // correction.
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
