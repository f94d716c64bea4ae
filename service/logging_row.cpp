#include "service/logging_row.h"

#include "platform/firebird/transaction.h"

LoggingRow LoggingRow::make(const QString &computer, const QDateTime &at, const QString &text)
{
    return {computer.left(20), at, text.left(100)};
}

void writeLoggingRow(fb::Transaction &tr, const LoggingRow &row, bool again)
{
    const QVariantList values{row.computer, row.at, row.message};
    if (again) {
        // The table has no key of its own; the computer, the instant and the text tell the row.
        // The service is its only writer and writes in order, so a row of the lost attempt is
        // among the newest keys: only those are searched, through the primary key.
        const qint64 newest =
            tr.queryValue(QStringLiteral("SELECT GEN_ID(LOGGING_ID_GEN, 0) FROM RDB$DATABASE"))
                .toLongLong();
        if (tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOGGING WHERE ID > ? AND "
                                         "COMPUTER = ? AND DATUM_ZEIT = ? AND MELDUNG = ?"),
                          QVariantList{newest - 10000} + values)
                .toInt() > 0)
            return;
    }
    tr.execute(
        QStringLiteral("INSERT INTO LOGGING (COMPUTER, DATUM_ZEIT, MELDUNG) VALUES (?, ?, ?)"),
        values);
}
