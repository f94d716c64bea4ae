/*
 * Checks the text forms of floats, integers and date-times in both directions, formatting and
 * strict parsing. Tables feed the parameterised tests, with std::nullopt for a text that must be
 * refused, and the plain tests cover limits and special values. The last groups work one level up,
 * where a whole Variant is turned into field text or made from it, and there empty, unreadable and
 * plain text each have their own outcome.
 */
#include "case_name.h"
#include "shared/variant_printing.h"
#include "shared/variant_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// With the time left out this is midnight, the value for which formatDateTime() prints the date
// alone.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond));
}

struct FloatTextCase
{
    const char *name;
    double value;
    const char *text;
};

class FloatText : public testing::TestWithParam<FloatTextCase>
{};

// The limit of fifteen digits hides binary noise: 0.1 + 0.2 is 0.30000000000000004 at seventeen
// digits and comes out as "0.3".
TEST_P(FloatText, IsTheShortestTextOfFifteenSignificantDigits)
{
    const FloatTextCase &c = GetParam();
    EXPECT_EQ(formatFloat(c.value), QString::fromLatin1(c.text));
}

// Digits after the fifteenth are lost, so the value read back need not be the same double; its
// text must be. Rounding to fifteen digits moves a value by at most 5e-15 of its size, which the
// tolerance of 1e-14 covers. For zero the tolerance is zero, and -0.0 passes because it compares
// equal to 0.0.
TEST_P(FloatText, ReadsBackToTheRoundedValue)
{
    const FloatTextCase &c = GetParam();
    const auto back = parseFloat(formatFloat(c.value));
    ASSERT_TRUE(back);
    EXPECT_EQ(formatFloat(*back), formatFloat(c.value));
    EXPECT_NEAR(*back, c.value, std::abs(c.value) * 1e-14);
}

// The cases sit on both sides of each switch of form. 123456789012345 has fifteen digits and stays
// fixed, while 1e15 would need sixteen and becomes "1E15"; at the small end 0.00001 stays fixed
// and 0.0000015 becomes "1.5E-6". 99999999999999.99 has sixteen digits, so rounding carries
// through all the nines into a new leading digit.
INSTANTIATE_TEST_SUITE_P(
    All, FloatText,
    testing::Values(FloatTextCase{"tenth", 0.1, "0.1"},
                    FloatTextCase{"third", 1.0 / 3, "0.333333333333333"},
                    FloatTextCase{"two_thirds_rounds_up", 2.0 / 3, "0.666666666666667"},
                    FloatTextCase{"whole", 25.0, "25"}, FloatTextCase{"negative", -2.5, "-2.5"},
                    FloatTextCase{"zero", 0.0, "0"}, FloatTextCase{"negative_zero", -0.0, "0"},
                    FloatTextCase{"binary_noise_dropped", 0.1 + 0.2, "0.3"},
                    FloatTextCase{"three_decimals", 7.25, "7.25"},
                    FloatTextCase{"carry_into_new_digit", 99999999999999.99, "100000000000000"},
                    FloatTextCase{"largest_fixed", 123456789012345.0, "123456789012345"},
                    FloatTextCase{"large_in_exponent_form", 1e15, "1E15"},
                    FloatTextCase{"large_rounded", 123456789012345678.0, "1.23456789012346E17"},
                    FloatTextCase{"smallest_fixed", 0.00001, "0.00001"},
                    FloatTextCase{"small_in_exponent_form", 0.0000015, "1.5E-6"},
                    FloatTextCase{"tiny_negative", -1e-300, "-1E-300"},
                    FloatTextCase{"huge", 1.5e308, "1.5E308"}),
    [](const auto &info) { return std::string(info.param.name); });

// These names go one way only: the ParseFloat table has "INF" and "nan" among the refused texts.
TEST(FloatText, NamesValuesThatAreNoNumbers)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(formatFloat(std::nan("")), u"NAN");
    EXPECT_EQ(formatFloat(inf), u"INF");
    EXPECT_EQ(formatFloat(-inf), u"-INF");
}

// The text also names the test through caseName(), so each text may appear once. A blank at the
// end still shows: "7.25 " becomes "7_dot_25_".
struct ParseCase
{
    const char *text;
    std::optional<double> value;
};

class ParseFloat : public testing::TestWithParam<ParseCase>
{};

TEST_P(ParseFloat, TakesOnlyWholeTextsWithDecimalPoint)
{
    EXPECT_EQ(parseFloat(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// A number beyond the range of double, such as "1e400", is refused and does not become infinity.
// The last case is U+0661 in UTF-8, a digit that is not ASCII, which is why the test decodes its
// texts as UTF-8. "-0" is compared by value, so the sign of the zero is not checked.
INSTANTIATE_TEST_SUITE_P(
    All, ParseFloat,
    testing::Values(ParseCase{"7.250", 7.25}, ParseCase{"-1.5", -1.5}, ParseCase{"+2", 2.0},
                    ParseCase{"1e3", 1000.0}, ParseCase{"1.5E-6", 1.5e-6}, ParseCase{".5", 0.5},
                    ParseCase{"-0", -0.0}, ParseCase{"", std::nullopt},
                    ParseCase{"7,25", std::nullopt}, ParseCase{" 7.25", std::nullopt},
                    ParseCase{"7.25 ", std::nullopt}, ParseCase{"7.25x", std::nullopt},
                    ParseCase{"---", std::nullopt}, ParseCase{"+-5", std::nullopt},
                    ParseCase{"1e", std::nullopt}, ParseCase{"INF", std::nullopt},
                    ParseCase{"nan", std::nullopt}, ParseCase{"1e400", std::nullopt},
                    ParseCase{"\xd9\xa1", std::nullopt}),
    [](const auto &info) { return caseName(std::string_view(info.param.text)); });

TEST(ParseInteger, TakesOnlyWholeDecimalTexts)
{
    EXPECT_EQ(parseInteger(u"42"), 42);
    EXPECT_EQ(parseInteger(u"-1"), -1);
    EXPECT_EQ(parseInteger(u"+7"), 7);
    // Both ends of the 64-bit range are accepted, and one more than the maximum is refused, not
    // wrapped or clamped.
    EXPECT_EQ(parseInteger(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(parseInteger(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_FALSE(parseInteger(u"9223372036854775808"));
    EXPECT_FALSE(parseInteger(u"1.0"));
    EXPECT_FALSE(parseInteger(u""));
    EXPECT_FALSE(parseInteger(u"-"));
    EXPECT_FALSE(parseInteger(u"+-1"));
    EXPECT_FALSE(parseInteger(u" 1"));
    EXPECT_FALSE(parseInteger(u"0x10"));
    EXPECT_FALSE(parseInteger(u"\u0661\u0662")); // digits of another script
}

struct DateCase
{
    const char *text;
    std::optional<QDateTime> value;
};

class ParseDateTime : public testing::TestWithParam<DateCase>
{};

TEST_P(ParseDateTime, ReadsTheFixedDateForm)
{
    EXPECT_EQ(parseDateTime(QString::fromLatin1(GetParam().text)), GetParam().value);
}

// Day, month and hour may have one digit, and seconds, milliseconds or the whole time may be
// absent, but the year needs four digits. The calendar is checked too: 29.02 is taken for 2024 and
// refused for 2023.
INSTANTIATE_TEST_SUITE_P(
    All, ParseDateTime,
    testing::Values(
        DateCase{"01.02.2024 10:11:12", at(2024, 2, 1, 10, 11, 12)},
        DateCase{"01.02.2024", at(2024, 2, 1)}, DateCase{"1.2.2024 9:05", at(2024, 2, 1, 9, 5)},
        DateCase{"01.02.2024 10:11:12.345", at(2024, 2, 1, 10, 11, 12, 345)},
        DateCase{"30.12.1899", at(1899, 12, 30)},
        DateCase{"29.02.2024 23:59:59", at(2024, 2, 29, 23, 59, 59)},
        DateCase{"29.02.2023", std::nullopt}, DateCase{"01.02.2024 24:00:00", std::nullopt},
        DateCase{"01.02.2024 10:11:12 ", std::nullopt}, DateCase{"2024-02-01", std::nullopt},
        DateCase{"01.02.24", std::nullopt}, DateCase{"01/02/2024", std::nullopt},
        DateCase{"", std::nullopt}, DateCase{"+-", std::nullopt}),
    [](const auto &info) { return caseName(std::string_view(info.param.text)); });

TEST(DateTimeText, LeavesTheTimeOutAtMidnight)
{
    EXPECT_EQ(formatDateTime(at(2024, 2, 1, 10, 11, 12)), u"01.02.2024 10:11:12");
    // One second past midnight is enough to bring the time back.
    EXPECT_EQ(formatDateTime(at(2024, 2, 1, 0, 0, 1)), u"01.02.2024 00:00:01");
    EXPECT_EQ(formatDateTime(at(2024, 2, 1)), u"01.02.2024");
    EXPECT_EQ(formatDateTime(QDateTime()), u"");
}

TEST(DateTimeText, SnapshotTimeCarriesMilliseconds)
{
    // Seven milliseconds show that the fraction is padded: ".007" reads back as 7, where ".7"
    // would stand for a different time.
    const QDateTime stored = at(2024, 2, 1, 10, 11, 12, 7);
    EXPECT_EQ(formatDateTimeWithMilliseconds(stored), u"01.02.2024 10:11:12.007");
    EXPECT_EQ(parseDateTime(formatDateTimeWithMilliseconds(stored)), stored);
}

// Empty and null share one text here. A text that can be read as a date is written anew in the
// padded form, so "1.2.2024" goes out as "01.02.2024". An invalid QDateTime gets the marker, not
// day zero, and a number is not taken for a date.
TEST(DateTimeField, SendsEmptyAsDayZeroAndUnreadableAsMarker)
{
    EXPECT_EQ(dateTimeFieldText(Variant()), u"30.12.1899");
    EXPECT_EQ(dateTimeFieldText(Variant::null()), u"30.12.1899");
    EXPECT_EQ(dateTimeFieldText(at(2024, 2, 1, 10, 11, 12)), u"01.02.2024 10:11:12");
    EXPECT_EQ(dateTimeFieldText(at(2024, 2, 1)), u"01.02.2024");
    EXPECT_EQ(dateTimeFieldText(Variant("1.2.2024 10:11:12")), u"01.02.2024 10:11:12");
    EXPECT_EQ(dateTimeFieldText(Variant("soon")), u"+-");
    EXPECT_EQ(dateTimeFieldText(Variant(42)), u"+-");
    EXPECT_EQ(dateTimeFieldText(Variant(QDateTime())), u"+-");
}

// Only midnight of day zero means empty; one second later it is an ordinary date-time. The marker
// and an empty text give no value at all, which differs from a result that holds an empty Variant.
TEST(DateTimeField, ReadsDayZeroBackAsEmpty)
{
    EXPECT_EQ(parseDateTimeField(u"30.12.1899"), Variant());
    EXPECT_EQ(parseDateTimeField(u"30.12.1899 00:00:00"), Variant());
    EXPECT_EQ(parseDateTimeField(u"30.12.1899 00:00:01"), Variant(at(1899, 12, 30, 0, 0, 1)));
    EXPECT_EQ(parseDateTimeField(u"01.02.2024"), Variant(at(2024, 2, 1)));
    EXPECT_FALSE(parseDateTimeField(u"+-"));
    EXPECT_FALSE(parseDateTimeField(u""));
}

// Null is not among the values, because it is sent as day zero and would come back as Variant(),
// which is unequal to null.
TEST(DateTimeField, RoundTripsEveryFieldValue)
{
    for (const Variant &value :
         {Variant(), Variant(at(2024, 2, 1)), Variant(at(2024, 12, 31, 23, 59, 59))}) {
        EXPECT_EQ(parseDateTimeField(dateTimeFieldText(value)), value);
    }
}

// This parser has no failure result: what is not a number is kept unchanged as text. An empty
// input therefore gives an empty text, not an empty Variant.
TEST(NumberOrText, KeepsTextThatIsNoNumber)
{
    EXPECT_EQ(parseNumberOrText(u"7.250"), Variant(7.25));
    EXPECT_EQ(parseNumberOrText(u"---"), Variant("---"));
    EXPECT_EQ(parseNumberOrText(u"7,25"), Variant("7,25"));
    EXPECT_EQ(parseNumberOrText(u""), Variant(QString()));
}

} // namespace
