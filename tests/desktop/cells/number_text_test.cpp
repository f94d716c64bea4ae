/*
 * Checks the number texts of grid cells in both directions: StoredNumberText writes a stored
 * value, ReadNumber reads a text back, and CheckNumber judges a text while it is being typed. All
 * three take a locale, since German writes a decimal comma where the C locale writes a point. Text
 * for a stored double must read back to exactly the same value.
 */
#include "desktop/cells/number_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace desktop::cells;

namespace {

const QLocale german(QLocale::German, QLocale::Germany);

struct StoredCase
{
    double value;
    int decimals;
    bool single;
    QLocale locale;
    QString expected;
};

TEST(NumberTextTest, StoredValueReadsBackUnchanged)
{
    // Widened to double this is about 0.100000001; the single flag has to bring it back to "0.1".
    const float singleTenth = 0.1f;
    // The column's decimals are a minimum: 2.0 with two becomes "2.00", while 0.125 with one keeps
    // all three digits. NaN is shown as zero.
    const StoredCase cases[] = {
        {1.5, 1, false, german, QStringLiteral("1,5")},
        {1234.5, 1, false, german, QStringLiteral("1234,5")}, // no group separator
        {2.0, 2, false, QLocale::c(), QStringLiteral("2.00")},
        {0.125, 1, false, QLocale::c(), QStringLiteral("0.125")}, // more decimals than the column
        {singleTenth, 1, true, QLocale::c(), QStringLiteral("0.1")},
        {std::numeric_limits<double>::quiet_NaN(), 1, false, QLocale::c(), QStringLiteral("0.0")},
    };
    for (const StoredCase &c : cases) {
        const QString text = StoredNumberText(c.value, c.decimals, c.single, c.locale);
        EXPECT_EQ(text, c.expected) << c.value;
        // NaN is left out because its text is a zero, and the single because "0.1" reads as the
        // double 0.1, not as the widened float.
        if (std::isfinite(c.value) && !c.single) {
            EXPECT_EQ(ReadNumber(text, c.locale), c.value) << c.value;
        }
    }
}

TEST(NumberTextTest, TypedNumberTakesEitherDecimalSeparator)
{
    EXPECT_EQ(ReadNumber(QStringLiteral("1,5"), german), 1.5);
    // The point is the German group separator, yet here it is read as a decimal one.
    EXPECT_EQ(ReadNumber(QStringLiteral("1.5"), german), 1.5);
    EXPECT_EQ(ReadNumber(QStringLiteral(" 2 "), QLocale::c()), 2.0);
    EXPECT_EQ(ReadNumber(QStringLiteral("abc"), german), std::nullopt);
    // Only finite numbers count, though "inf" is a text that number conversions commonly accept.
    EXPECT_EQ(ReadNumber(QStringLiteral("inf"), QLocale::c()), std::nullopt);
    EXPECT_EQ(ReadNumber(QString(), QLocale::c()), std::nullopt);
}

struct CheckCase
{
    QString text;
    NumberRule rule;
    QValidator::State expected;
};

TEST(NumberTextTest, TypedTextIsCheckedAgainstTheColumnRule)
{
    // A rule gives the decimals, the lowest and highest value, and whether an empty text is
    // allowed; a limit without a value is not checked.
    const NumberRule oneDecimal{1, 0.0, 10.0, false};
    const NumberRule whole{0, -10.0, 10.0, false};
    const NumberRule nullable{1, std::nullopt, std::nullopt, true};
    // In a line edit Invalid drops the key just typed, while Intermediate keeps the text but does
    // not accept it. With one decimal and a range of 0 to 10, "2,55" is Invalid and "11" is
    // Intermediate. An exponent is not accepted even where no limits are set.
    const CheckCase cases[] = {
        {QStringLiteral("2,5"), oneDecimal, QValidator::Acceptable},
        {QStringLiteral("2.5"), oneDecimal, QValidator::Acceptable},
        {QStringLiteral("2,55"), oneDecimal, QValidator::Invalid}, // too many decimals
        // Refused as a whole, every key kept: dropping one would leave another number.
        {QStringLiteral("-1"), oneDecimal, QValidator::Intermediate}, // the range excludes a sign
        {QStringLiteral("11"), oneDecimal, QValidator::Intermediate},
        {QStringLiteral("x"), oneDecimal, QValidator::Intermediate},
        {QStringLiteral("1,,"), oneDecimal, QValidator::Intermediate},
        {QStringLiteral("1-"), oneDecimal, QValidator::Intermediate},
        {QString(), oneDecimal, QValidator::Intermediate},
        {QStringLiteral("1,5"), whole, QValidator::Intermediate},
        {QStringLiteral("-"), whole, QValidator::Intermediate},
        {QStringLiteral("-10"), whole, QValidator::Acceptable},
        {QString(), nullable, QValidator::Acceptable},
        {QStringLiteral("1e5"), nullable, QValidator::Intermediate},
        {QStringLiteral("1e308"), nullable, QValidator::Intermediate},
    };
    for (const CheckCase &c : cases)
        EXPECT_EQ(CheckNumber(c.text, c.rule, german), c.expected) << c.text.toStdString();
}

} // namespace
