/*
 * Generates predictable rows in memory and times how fast they go in through writeValueRowsEach.
 * The clock covers copying each slice, the inserts and the commits, but not the making of the
 * rows.
 */
#include "value_rows_floor.h"

#include "platform/firebird/transaction.h"

#include <QElapsedTimer>
#include <algorithm>

std::vector<ValueRow> makeValueRows(int count, int deviceKey)
{
    std::vector<ValueRow> rows;
    rows.reserve(size_t(count));
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i) {
        ValueRow row{deviceKey, start.addSecs(qint64(i) * 60), {}};
        // Input k of row i gets i * 0.01 + k: row 250 holds 2.5, 3.5, 4.5 and so on.
        for (size_t k = 0; k < row.inputs.size(); ++k)
            row.inputs[k] = i * 0.01 + double(k);
        rows.push_back(row);
    }
    return rows;
}

double writeValueRowsInPortions(fb::Database &db, const std::vector<ValueRow> &rows, int portion,
                                int perTransaction)
{
    QElapsedTimer t;
    t.start();
    // The inner loop advances first, so portion and perTransaction must both be positive.
    for (size_t first = 0; first < rows.size();) {
        fb::Transaction tr = db.begin();
        for (int p = 0; p < perTransaction && first < rows.size(); ++p) {
            const size_t n = std::min(size_t(portion), rows.size() - first);
            writeValueRowsEach(tr,
                               std::vector<ValueRow>(rows.begin() + qsizetype(first),
                                                     rows.begin() + qsizetype(first + n)),
                               [](size_t, const QString &) {});
            first += n;
        }
        tr.commit();
    }
    // The lower bound keeps the divisor above zero.
    return double(rows.size()) / std::max(1e-9, t.nsecsElapsed() / 1e9);
}
