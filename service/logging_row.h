#pragma once

#include <QDateTime>
#include <QString>

namespace fb {
class Transaction;
}

// One row of the LOGGING table as the service writes it: the time is when the event happened,
// not when the row reached the database.
struct LoggingRow
{
    QString computer; // at most 20 characters
    QDateTime at;
    QString message; // at most 100 characters

    // The row for `text` at `at`, cut to the columns' lengths.
    static LoggingRow make(const QString &computer, const QDateTime &at, const QString &text);
};

// Inserts the row. `again` (an earlier attempt's answer was lost): only when that attempt left
// no row.
void writeLoggingRow(fb::Transaction &transaction, const LoggingRow &row, bool again);
