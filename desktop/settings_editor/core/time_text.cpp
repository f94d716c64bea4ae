/*
 * Converts between a fraction of a day and clock text, counting 86400 seconds to the day. Text
 * from DayFractionText can be read back by ReadDayFraction unless it has a minus sign or more than
 * six hour digits.
 */
#include "desktop/settings_editor/core/time_text.h"

#include <QRegularExpression>
#include <cmath>

namespace settings_editor {

QString DayFractionText(double fraction)
{
    // Rounded before the split so that carries work out: 0.999999 is 86399.9 seconds and shows
    // 24:00:00, not 23:59:60.
    double seconds = std::round(fraction * 86400.0);
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    const QString sign = seconds < 0 ? QStringLiteral("-") : QString();
    seconds = std::fabs(seconds);
    const double hours = std::floor(seconds / 3600.0);
    const int rest = static_cast<int>(seconds - hours * 3600.0);
    return sign + QStringLiteral("%1:%2:%3")
                      .arg(QString::number(hours, 'f', 0), 2, QLatin1Char('0'))
                      .arg(rest / 60, 2, 10, QLatin1Char('0'))
                      .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

std::optional<double> ReadDayFraction(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,6}):([0-5]?\\d)(?::([0-5]?\\d))?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Without seconds the third capture is empty and counts as 0: "1:30" is 5400 seconds, 0.0625
    // of a day.
    const double seconds = match.captured(1).toDouble() * 3600.0 +
                           match.captured(2).toDouble() * 60.0 + match.captured(3).toDouble();
    return seconds / 86400.0;
}

} // namespace settings_editor
