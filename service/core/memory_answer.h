#pragma once

#include <QString>
#include <optional>

// The used share of a controller's data memory in percent, from its answer to "DI": two whole
// numbers, the free and the total units, then "END", separated by single blanks. Nothing when
// the answer cannot be read (fewer than two items, an item that is no whole number, a total
// of 0); two blanks in a row leave an empty item.
std::optional<int> memoryPercent(const QString &answer);
