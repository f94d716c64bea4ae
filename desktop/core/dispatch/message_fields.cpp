/*
 * Each reader answers with an empty optional for text it cannot convert completely, so callers can
 * tell a bad field from a zero. Numbers go through the C locale of Qt. Times are cut apart by
 * hand: parseParts finds the separators, parseDigits converts each piece, and QDate and QTime
 * judge the ranges at the end.
 */
#include "desktop/core/dispatch/message_fields.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cmath>
#include <limits>

namespace desktop {

namespace {

// An unsigned decimal of one to maxDigits digits.
std::optional<int> parseDigits(QStringView text, qsizetype maxDigits)
{
    // The digit limit also keeps value from overflowing; the callers here allow four digits at
    // most.
    if (text.isEmpty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Splits at every separator into exactly count parts of digits.
template<int count>
std::optional<std::array<int, count>> parseParts(QStringView text, QChar separator,
                                                 const std::array<qsizetype, count> &maxDigits)
{
    std::array<int, count> parts{};
    qsizetype start = 0;
    for (int i = 0; i < count; ++i) {
        // The last part runs to the end of the text, so a surplus separator lands in it and
        // parseDigits refuses it.
        const qsizetype end = i + 1 < count ? text.indexOf(separator, start) : text.size();
        if (end < 0) {
            return std::nullopt;
        }
        const std::optional<int> part = parseDigits(text.sliced(start, end - start), maxDigits[i]);
        if (!part) {
            return std::nullopt;
        }
        parts[i] = *part;
        start = end + 1;
    }
    return parts;
}

} // namespace

std::optional<qint32> ParseMessageInteger(QStringView text)
{
    bool ok = false;
    const qint64 value = QLocale::c().toLongLong(text, &ok);
    if (!ok || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

std::optional<double> ParseMessageNumber(QStringView text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // Infinities and NaN are refused even if the conversion itself succeeded.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<QDateTime> ParseMessageDateTime(QStringView text, bool dateAloneAccepted)
{
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0 && !dateAloneAccepted) {
        return std::nullopt;
    }
    // The limits are maxima: "5.3.2024" gives 5, 3 and 2024, while "5.3.24" means the year 24.
    const auto dateParts = parseParts<3>(blank < 0 ? text : text.first(blank), u'.', {2, 2, 4});
    if (!dateParts) {
        return std::nullopt;
    }
    const QDate date((*dateParts)[2], (*dateParts)[1], (*dateParts)[0]);
    QTime time(0, 0);
    if (blank >= 0) {
        const auto timeParts = parseParts<3>(text.sliced(blank + 1), u':', {2, 2, 2});
        if (!timeParts) {
            return std::nullopt;
        }
        time = QTime((*timeParts)[0], (*timeParts)[1], (*timeParts)[2]);
    }
    // "31.02.2024" has the right form and fails only here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time);
}

} // namespace desktop
