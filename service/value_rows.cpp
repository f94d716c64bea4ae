/*
 * Writes recorded values, one row a statement or many rows in one block. Both statements match on
 * device and instant, so a repeated write replaces the values and adds no row. The bulk path tries
 * a block first and falls back to single rows when the database refuses it.
 */
#include "service/value_rows.h"

#include "platform/firebird/error.h"
#include "platform/firebird/transaction.h"

#include <optional>

namespace {

// Rows per statement: one round trip for so many rows. The server allows 255 tables named in
// one statement, and each row names KURVENAUFZEICHNUNG about three times.
constexpr int rowsPerStatement = 50;

// The order is key, instant, then the eight inputs, as both statements expect it; an input without
// a value becomes a null QVariant, which is bound as NULL.
QVariantList parameters(const ValueRow &row)
{
    QVariantList values{row.deviceKey, row.at};
    for (const std::optional<double> &v : row.inputs)
        values << (v ? QVariant(*v) : QVariant());
    return values;
}

} // namespace

QString valueRowStatement()
{
    return QStringLiteral(
        "UPDATE OR INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, DATUM_ZEIT, "
        "INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, INPUT7, INPUT8) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) MATCHING (VERIDANE_ID, DATUM_ZEIT)");
}

// Each row gets ten numbered parameters and a statement of its own inside the block. Row 0 uses
// k0, t0 and v0_1 to v0_8, row 1 uses k1, t1 and v1_1 to v1_8.
QString valueRowsStatement(int count)
{
    QStringList parameters;
    QString body;
    for (int r = 0; r < count; ++r) {
        parameters << QStringLiteral("k%1 SMALLINT = ?, t%1 TIMESTAMP = ?").arg(r);
        QStringList values{QStringLiteral(":k%1").arg(r), QStringLiteral(":t%1").arg(r)};
        for (int i = 1; i <= 8; ++i) {
            parameters << QStringLiteral("v%1_%2 DOUBLE PRECISION = ?").arg(r).arg(i);
            values << QStringLiteral(":v%1_%2").arg(r).arg(i);
        }
        body += QStringLiteral(" UPDATE OR INSERT INTO KURVENAUFZEICHNUNG (VERIDANE_ID, "
                               "DATUM_ZEIT, INPUT1, INPUT2, INPUT3, INPUT4, INPUT5, INPUT6, "
                               "INPUT7, INPUT8) VALUES (%1) MATCHING (VERIDANE_ID, DATUM_ZEIT);")
                    .arg(values.join(QStringLiteral(", ")));
    }
    return QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN%2 END")
        .arg(parameters.join(QStringLiteral(", ")), body);
}

// `count` has to be the count the statement was built for, as the values are bound by place: 50
// rows give 500 values.
void writeValueRows(fb::Statement &prepared, const fb::Transaction &tr, const ValueRow *rows,
                    int count)
{
    QVariantList values;
    for (int r = 0; r < count; ++r)
        values << parameters(rows[r]);
    prepared.execute(tr, values);
}

void writeValueRow(fb::Transaction &tr, const ValueRow &row)
{
    tr.prepareCached(valueRowStatement()).execute(tr, parameters(row));
}

void writeValueRow(fb::Statement &prepared, const fb::Transaction &tr, const ValueRow &row)
{
    prepared.execute(tr, parameters(row));
}

void writeValueRowsEach(fb::Transaction &tr, const std::vector<ValueRow> &rows,
                        const std::function<void(size_t, const QString &)> &refused)
{
    for (size_t first = 0; first < rows.size(); first += rowsPerStatement) {
        // With 120 rows the groups begin at 0, 50 and 100 and hold 50, 50 and 20 rows.
        const size_t count = std::min<size_t>(rowsPerStatement, rows.size() - first);
        // A single row goes straight to the plain statement below.
        if (count > 1) {
            try {
                // A short group is filled up with its last row: writing a row twice leaves what
                // one write leaves, and one statement serves every group.
                std::vector<ValueRow> group(rows.begin() + qsizetype(first),
                                            rows.begin() + qsizetype(first + count));
                // In the example the last group gets 30 copies of its last row.
                group.resize(rowsPerStatement, group.back());
                static const QString groupStatement = valueRowsStatement(rowsPerStatement);
                writeValueRows(tr.prepareCached(groupStatement), tr, group.data(),
                               rowsPerStatement);
                continue;
            } catch (const fb::Error &e) {
                // On a lost link the single rows would fail as well, so the caller hears of it at
                // once. After any other error the group goes on to the loop below.
                if (e.connectionLost())
                    throw;
            }
        }
        static const QString singleStatement = valueRowStatement();
        fb::Statement &single = tr.prepareCached(singleStatement);
        // Runs over the real rows, not the filled-up group, so `refused` gets an index into the
        // caller's list and no row is reported twice.
        for (size_t i = first; i < first + count; ++i) {
            try {
                writeValueRow(single, tr, rows[i]);
            } catch (const fb::Error &e) {
                if (e.connectionLost())
                    throw;
                refused(i, e.message());
            }
        }
    }
}
