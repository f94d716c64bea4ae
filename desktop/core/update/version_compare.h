#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace desktop::update {

// "1.4.0.27" as its numbers; nothing when the text is not dotted decimal numbers.
std::optional<std::vector<quint64>> parseVersion(const QString &text);

// Whether `offered` is newer than `installed`, number by number (missing numbers count as 0).
// An installed version that cannot be read counts as older than any offer.
bool isNewerVersion(const QString &offered, const QString &installed);

} // namespace desktop::update
