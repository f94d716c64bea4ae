/*
 * Supplies the LOGGING table to the shared log model: loadRows() copies the rows of the range into
 * entries_, cell() shows them, and deletion() builds the statements that remove a row, check that
 * it is gone and put it back. The undo needs the whole row, so an entry keeps more than the grid
 * shows.
 */
#include "desktop/core/options/logging_model.h"

namespace desktop {

QStringList TLoggingModel::headers() const
{
    return {tr("Datum / Zeit"), tr("Computer"), tr("Meldung")};
}

void TLoggingModel::loadRows(const QDateTime &from, const QDateTime &to)
{
    // Both ends of BETWEEN count. ID settles the order of messages with the same time.
    const fb::Rows rows = transaction().query(
        QStringLiteral("SELECT ID, COMPUTER, DATUM_ZEIT, MELDUNG FROM LOGGING "
                       "WHERE DATUM_ZEIT BETWEEN ? AND ? ORDER BY DATUM_ZEIT DESC, ID DESC"),
        {from, to});
    entries_.reserve(rows.size());
    for (const fb::Row &row : rows)
        entries_.append(
            {row[0].toInt(), row[1].toString(), row[2].toDateTime(), row[3].toString(), row[2]});
}

QVariant TLoggingModel::cell(int row, int column) const
{
    const Entry &entry = entries_.at(row);
    switch (column) {
    case 0:
        return LogTimeText(entry.time);
    case 1:
        return entry.computer;
    case 2:
        return entry.message;
    default:
        return {};
    }
}

SessionWrite TLoggingModel::deletion(int row) const
{
    const Entry &entry = entries_.at(row);
    // RDB$DATABASE holds exactly one row, so the check counts 1 once the message is gone and 0
    // while it exists.
    return {{QStringLiteral("DELETE FROM LOGGING WHERE ID = ?"), {entry.id}},
            {QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS "
                            "(SELECT 1 FROM LOGGING WHERE ID = ?)"),
             {entry.id}},
            {QStringLiteral("INSERT INTO LOGGING (ID, COMPUTER, DATUM_ZEIT, MELDUNG) "
                            "VALUES (?, ?, ?, ?)"),
             {entry.id, entry.computer, entry.storedTime, entry.message}},
            {QStringLiteral("LOGGING:%1").arg(entry.id),
             tr("Meldung vom %1").arg(LogTimeText(entry.time))}};
}

} // namespace desktop
