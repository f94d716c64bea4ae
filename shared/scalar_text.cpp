/*
 * Converts numbers and dates to and from locale-independent text. formatFloat rounds to decimal
 * digits and an exponent first and only then picks a layout, so the choice rests on the rounded
 * value. The number parsers work in three steps: the permitted characters, a leading plus, and a
 * from_chars call that must use up the whole text; an empty optional from one step becomes the
 * result. Dates are written and read in the order day, month, year.
 */
#include "shared/scalar_text.h"

#include <QRegularExpression>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

constexpr int significantDigits = 15;
// Exponents (of the first significant digit) that are written without exponent form.
constexpr int smallestFixedExponent = -5;
constexpr int largestFixedExponent = significantDigits - 1;

// A finite, non-zero value rounded to 15 significant digits: its digits without trailing zeros
// and the decimal exponent of the first one.
struct RoundedDecimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

RoundedDecimal roundToSignificantDigits(double value)
{
    std::array<char, 40> buffer{};
    // One digit precedes the point, so a precision of 14 gives 15 digits. 0.1 arrives as
    // 1.00000000000000e-01 and ends as digits "1" with exponent -1.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, significantDigits - 1);
    std::string_view text(buffer.data(), written.ptr);

    RoundedDecimal result;
    result.negative = text.front() == '-';
    if (result.negative) {
        text.remove_prefix(1);
    }
    const auto exponentMark = text.find('e');
    for (const char c : text.substr(0, exponentMark)) {
        if (c != '.') {
            result.digits.push_back(c);
        }
    }
    result.digits.erase(result.digits.find_last_not_of('0') + 1);

    std::string_view exponentText = text.substr(exponentMark + 1);
    if (exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(),
                    result.exponent);
    return result;
}

std::string fixedLayout(const RoundedDecimal &decimal)
{
    const auto &digits = decimal.digits;
    const auto count = static_cast<int>(digits.size());
    // The exponent places the first digit: -4 puts three zeros after the point, so digits 15 give
    // 0.00015. With exponent 3, digits 15 are padded to 1500 and digits 12345 are split into
    // 1234.5.
    if (decimal.exponent < 0) {
        return "0." + std::string(static_cast<size_t>(-decimal.exponent - 1), '0') + digits;
    }
    const int integerDigits = decimal.exponent + 1;
    if (count <= integerDigits) {
        return digits + std::string(static_cast<size_t>(integerDigits - count), '0');
    }
    return digits.substr(0, static_cast<size_t>(integerDigits)) + '.' +
           digits.substr(static_cast<size_t>(integerDigits));
}

std::string exponentLayout(const RoundedDecimal &decimal)
{
    std::string text = decimal.digits.substr(0, 1);
    if (decimal.digits.size() > 1) {
        text += '.' + decimal.digits.substr(1);
    }
    return text + 'E' + std::to_string(decimal.exponent);
}

QString nonFiniteText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// The text as Latin-1 when it holds only the given characters after an optional sign.
std::optional<std::string> signedAsciiOf(QStringView text, std::string_view allowed)
{
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == u'+' || c == u'-');
        if (!sign && (c.unicode() > 0x7f || allowed.find(c.toLatin1()) == std::string_view::npos)) {
            return std::nullopt;
        }
        ascii.push_back(c.toLatin1());
    }
    return ascii;
}

// from_chars takes a leading "-" but no "+": drop a "+" that stands for a sign.
std::optional<std::string_view> withoutPlusSign(std::string_view text)
{
    if (text.empty() || text.front() != '+') {
        return text;
    }
    text.remove_prefix(1);
    // Without this test "+-5" would be read as -5. A lone plus is refused too.
    if (text.empty() || text.front() == '-') {
        return std::nullopt;
    }
    return text;
}

template<typename Number, typename... Format>
std::optional<Number> parseWhole(std::string_view text, Format... format)
{
    Number value{};
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, format...);
    // from_chars stops at the first character it cannot use, so success alone is not enough: of
    // "1.5e" it reads 1.5 and leaves the "e". Empty text and integers beyond the type's range come
    // back as errors.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QString formatFloat(double value)
{
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    // Handled before rounding, which would strip all digits of a zero. Negative zero compares
    // equal and also gives "0".
    if (value == 0.0) {
        return QStringLiteral("0");
    }
    // Rounding can raise the exponent: 999999999999999.9 becomes digit 1 with exponent 15 and is
    // therefore written 1E15.
    const RoundedDecimal decimal = roundToSignificantDigits(value);
    const bool fixed =
        decimal.exponent >= smallestFixedExponent && decimal.exponent <= largestFixedExponent;
    const std::string text = fixed ? fixedLayout(decimal) : exponentLayout(decimal);
    return QString::fromLatin1((decimal.negative ? "-" : "") + text);
}

QString formatDateTime(const QDateTime &value)
{
    if (!value.isValid()) {
        return {};
    }
    const QString date = value.date().toString(u"dd.MM.yyyy");
    // parseDateTime reads a bare date as midnight, so the omission loses nothing.
    if (value.time() == QTime(0, 0)) {
        return date;
    }
    return date + u' ' + value.time().toString(u"hh:mm:ss");
}

QString formatDateTimeWithMilliseconds(const QDateTime &value)
{
    return value.isValid() ? value.toString(u"dd.MM.yyyy hh:mm:ss.zzz") : QString();
}

std::optional<qint64> parseInteger(QStringView text)
{
    const auto ascii = signedAsciiOf(text, "0123456789");
    // digits is a view into the string held by ascii, which has to stay alive until parseWhole has
    // run.
    const auto digits = ascii ? withoutPlusSign(*ascii) : std::nullopt;
    return digits ? parseWhole<qint64>(*digits) : std::nullopt;
}

std::optional<double> parseFloat(QStringView text)
{
    const auto ascii = signedAsciiOf(text, "0123456789.eE+-");
    const auto digits = ascii ? withoutPlusSign(*ascii) : std::nullopt;
    const auto value =
        digits ? parseWhole<double>(*digits, std::chars_format::general) : std::nullopt;
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<QDateTime> parseDateTime(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4}))"
                       R"((?: ([0-9]{1,2}):([0-9]{2})(?::([0-9]{2})(?:\.([0-9]{3}))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto field = [&match](int group) {
        // A group that took no part in the match is captured as an empty string, and toInt turns
        // that into 0; a missing time thus becomes midnight.
        return match.captured(group).toInt();
    };
    const QDate date(field(3), field(2), field(1));
    const QTime time(field(4), field(5), field(6), field(7));
    // The pattern checks only digit counts, so a 31st of February or an hour of 25 gets this far
    // and is refused here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time);
}
