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

// Invalid for text that no typing can complete (letters, too many decimals, a sign the range
// excludes), Intermediate for an incomplete or out-of-range number, else Acceptable.
QValidator::State CheckNumber(const QString &text, const NumberRule &rule, const QLocale &locale);

} // namespace desktop::cells
