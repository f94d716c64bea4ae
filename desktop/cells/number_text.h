#pragma once

#include <QLocale>
#include <QString>
#include <QValidator>
#include <optional>

// Numbers in grid cell editors: the stored value shown without loss, a typed one checked.
namespace desktop::cells {

struct NumberRule
{
    int decimals = 0; // the most decimals a typed number may have
    std::optional<double> minimum;
    std::optional<double> maximum;
    bool nullable = false; // an empty text stands for no value
};

// The stored value with at least `decimals` decimals and as many more as it needs to read
// back unchanged (as a Single when `single`); no group separators.
QString StoredNumberText(double value, int decimals, bool single, const QLocale &locale);

// A typed number with the locale's decimal separator or '.'; nothing for any other text.
std::optional<double> ReadNumber(const QString &text, const QLocale &locale);

// Acceptable for a number the rule takes. A decimal beyond the rule's is Invalid: the key is
// refused as it is typed and the number stays what the shown decimals say. Any other text that
// is no number the rule takes (a letter, an exponent, a sign or separator the rule excludes, a
// number out of range) is Intermediate: the editor keeps every key typed and refuses the text
// as a whole, since a dropped key would turn "1e308" into 1308 or "-5" into 5 and store that.
QValidator::State CheckNumber(const QString &text, const NumberRule &rule, const QLocale &locale);

} // namespace desktop::cells
