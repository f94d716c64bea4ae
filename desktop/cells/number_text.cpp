/*
 * Turns stored numbers into editor text and judges the text typed in their place. CheckNumber
 * looks at the characters first, then lets ReadNumber convert the text and compares the result
 * with the rule's limits, so a non-empty text it accepts also converts.
 */
#include "desktop/cells/number_text.h"

#include <cmath>

namespace desktop::cells {

namespace {

QLocale editLocale(QLocale locale)
{
    // With group separators rejected, "1.234" in a German locale is not read as 1234; ReadNumber's
    // second try then takes the point as a decimal one and gives 1.234.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

bool sameStored(double a, double b, bool single)
{
    // A Single 0.1 widened to double differs from the double 0.1; compared as floats they match,
    // so the text can stay "0.1".
    return single ? static_cast<float>(a) == static_cast<float>(b) : a == b;
}

} // namespace

QString StoredNumberText(double value, int decimals, bool single, const QLocale &locale)
{
    const QLocale edit = editLocale(locale);
    if (!std::isfinite(value)) {
        return edit.toString(0.0, 'f', decimals);
    }
    // Adds a decimal until the text reads back as the stored value: 1.125 does not survive two
    // decimals but does three.
    for (int d = decimals; d <= 17; ++d) {
        const QString text = edit.toString(value, 'f', d);
        bool ok = false;
        if (sameStored(edit.toDouble(text, &ok), value, single) && ok) {
            return text;
        }
    }
    // Reached by values too small for 17 decimals, such as 1e-20, which would show only zeros in
    // 'f' format.
    return edit.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> ReadNumber(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double number = editLocale(locale).toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(number)) {
        return number;
    }
    const double plain = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(plain) ? std::optional(plain) : std::nullopt;
}

QValidator::State CheckNumber(const QString &text, const NumberRule &rule, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        // Even where a value is required, empty is not Invalid, so that the user can clear the
        // field before typing a new number.
        return rule.nullable ? QValidator::Acceptable : QValidator::Intermediate;
    }
    const QChar point =
        locale.decimalPoint().size() == 1 ? locale.decimalPoint().at(0) : QLatin1Char('.');
    int points = 0;
    int decimals = 0;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c == QLatin1Char('-') && i == 0) {
            continue;
        }
        if (c == QLatin1Char('.') || c == point) {
            ++points;
        } else if (c.isDigit() && c.unicode() < 128) {
            decimals += points > 0 ? 1 : 0;
        } else {
            return QValidator::Intermediate; // a letter, an exponent, a second sign
        }
    }
    if (points > 1 || (points > 0 && rule.decimals == 0)) {
        return QValidator::Intermediate;
    }
    if (decimals > rule.decimals) {
        return QValidator::Invalid; // a further decimal is refused as it is typed
    }
    const std::optional<double> number = ReadNumber(trimmed, locale);
    // A number out of range may still be on its way: with a minimum of 10, "1" has to be possible
    // before "15".
    if (!number || (rule.minimum && *number < *rule.minimum) ||
        (rule.maximum && *number > *rule.maximum)) {
        return QValidator::Intermediate;
    }
    return QValidator::Acceptable;
}

} // namespace desktop::cells
