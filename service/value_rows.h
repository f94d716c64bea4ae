#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Transaction;
class Statement;
} // namespace fb

// One row of stored values of KURVENAUFZEICHNUNG: a device's eight inputs at one instant. An
// input without a value is NULL.
struct ValueRow
{
    int deviceKey = 0;
    QDateTime at;
    std::array<std::optional<double>, 8> inputs{};

    bool operator==(const ValueRow &) const = default;
};

// Writes the eight values of the row's device and instant, replacing earlier values of the same
// key and keeping the comment columns; writing it twice leaves what one write leaves.
QString valueRowStatement();
void writeValueRow(fb::Transaction &transaction, const ValueRow &row);
// The same with the statement of valueRowStatement() prepared once, for many rows.
void writeValueRow(fb::Statement &prepared, const fb::Transaction &transaction,
                   const ValueRow &row);

// Many rows, a group of them a statement. A group the database refuses is written again row by
// row, so that a bad row loses only itself (Firebird undoes the failed statement alone);
// `refused` hears of each such row. A lost link is thrown.
void writeValueRowsEach(fb::Transaction &transaction, const std::vector<ValueRow> &rows,
                        const std::function<void(size_t index, const QString &error)> &refused);

// The same for `count` rows in one statement (one round trip); all or none are written.
QString valueRowsStatement(int count);
void writeValueRows(fb::Statement &prepared, const fb::Transaction &transaction,
                    const ValueRow *rows, int count);
