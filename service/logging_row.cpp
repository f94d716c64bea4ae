#include "service/logging_row.h"

#include "platform/firebird/transaction.h"

LoggingRow LoggingRow::make(const QString &computer, const QDateTime &at, const QString &text)
{
    return {computer.left(20), at, text.left(100)};
}

void writeLoggingRow(fb::Transaction &tr, const LoggingRow &row, bool again)
{
    const QVariantList values{row.computer, row.at, row.message};
    // The table has no key of its own; the computer, the instant and the text tell the row.
    if (again && tr.queryValue(QStringLiteral("SELECT COUNT(*) FROM LOGGING WHERE COMPUTER = ? "
                                              "AND DATUM_ZEIT = ? AND MELDUNG = ?"),
                               values)
                         .toInt() > 0)
        return;
    tr.execute(
        QStringLiteral("INSERT INTO LOGGING (COMPUTER, DATUM_ZEIT, MELDUNG) VALUES (?, ?, ?)"),
        values);
}
