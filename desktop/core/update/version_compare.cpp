/*
 * Reads dotted version texts into number lists and compares them place by place, so 1.10 ranks
 * above 1.9 although it sorts lower as text.
 */
#include "desktop/core/update/version_compare.h"

#include <QStringList>
#include <algorithm>

namespace desktop::update {

std::optional<std::vector<quint64>> parseVersion(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::vector<quint64> numbers;
    for (const QString &part : text.split(u'.')) {
        // Nine digits cannot overflow toULongLong. QChar::isDigit also accepts digits of other
        // scripts, hence the ASCII limit. "1..2" fails on its empty part.
        if (part.isEmpty() || part.size() > 9 ||
            !std::all_of(part.begin(), part.end(),
                         [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            return std::nullopt;
        numbers.push_back(part.toULongLong());
    }
    return numbers;
}

bool isNewerVersion(const QString &offered, const QString &installed)
{
    const auto offer = parseVersion(offered);
    if (!offer)
        return false;
    const auto have = parseVersion(installed);
    if (!have)
        return true;
    const size_t count = std::max(offer->size(), have->size());
    for (size_t i = 0; i < count; ++i) {
        const quint64 a = i < offer->size() ? (*offer)[i] : 0;
        const quint64 b = i < have->size() ? (*have)[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

} // namespace desktop::update
