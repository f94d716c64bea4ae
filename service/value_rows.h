#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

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
