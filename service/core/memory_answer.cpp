#include "service/core/memory_answer.h"

#include "shared/variant_text.h"

#include <QStringList>
#include <limits>

namespace {

// A 32-bit whole number, as the controller writes its figures.
std::optional<qint64> wholeNumber(const QString &item)
{
    const std::optional<qint64> n = parseInteger(item);
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return n;
}

} // namespace

std::optional<int> memoryPercent(const QString &answer)
{
    const QStringList items =
        answer.trimmed().replace(QLatin1Char(' '), QLatin1Char(',')).split(QLatin1Char(','));
    if (items.size() < 2)
        return std::nullopt;
    const std::optional<qint64> free = wholeNumber(items.at(0));
    const std::optional<qint64> total = wholeNumber(items.at(1));
    if (!free || !total || *total == 0)
        return std::nullopt;
    // (1 - free / total) * 100 cut toward zero, in whole numbers so that no rounding of a
    // fraction can cost a percent.
    const qint64 percent = (*total - *free) * 100 / *total;
    if (percent < std::numeric_limits<int>::min() || percent > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(percent);
}
