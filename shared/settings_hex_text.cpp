/*
 * Writes bytes as hex digit pairs and reads them back from 8-bit or UTF-16 text. The codeUnit
 * overloads hide the text type, so the same templates serve both views. Decoding and the strict
 * checks share pairValue but treat a bad pair differently: decoding stores 0, the checks fail.
 */
#include "shared/settings_hex_text.h"

#include <algorithm>
#include <optional>

namespace SettingsVeridaneV26_V27I {

namespace {

constexpr char UpperDigits[] = "0123456789ABCDEF";

// Takes the whole UTF-16 unit, so U+0130 is rejected instead of being cut to 0x30, the code of
// '0'.
std::optional<quint8> digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') {
        return static_cast<quint8>(c - u'0');
    }
    if (c >= u'A' && c <= u'F') {
        return static_cast<quint8>(c - u'A' + 10);
    }
    if (c >= u'a' && c <= u'f') {
        return static_cast<quint8>(c - u'a' + 10);
    }
    return std::nullopt;
}

char16_t codeUnit(QByteArrayView text, qsizetype i)
{
    // Bytes above 127 map to 128 to 255, none of which counts as a digit.
    return static_cast<unsigned char>(text[i]);
}

char16_t codeUnit(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

// The caller keeps pair below text.size() / 2, as neither read is guarded here.
template<class View>
std::optional<quint8> pairValue(View text, qsizetype pair)
{
    const auto high = digitValue(codeUnit(text, 2 * pair));
    const auto low = digitValue(codeUnit(text, 2 * pair + 1));
    if (!high || !low) {
        return std::nullopt;
    }
    // For example, '3' and 'F' give 3 * 16 + 15 = 63.
    return static_cast<quint8>(*high << 4 | *low);
}

template<class View>
void decodeInto(View text, std::span<quint8> target)
{
    std::fill(target.begin(), target.end(), quint8{0});
    // The smaller count keeps both sides in bounds: five characters and a four-byte target decode
    // two pairs.
    const qsizetype pairs = std::min<qsizetype>(text.size() / 2, qsizetype(target.size()));
    for (qsizetype i = 0; i < pairs; ++i) {
        target[static_cast<std::size_t>(i)] = pairValue(text, i).value_or(0);
    }
}

// A text of zero or one characters has no complete pair and passes.
template<class View>
bool allPairsAreHex(View text)
{
    for (qsizetype i = 0; i < text.size() / 2; ++i) {
        if (!pairValue(text, i)) {
            return false;
        }
    }
    return true;
}

template<class View>
bool isStrictHexText(View text, int byteCount)
{
    // The cheap tests come first, so a negative count or a wrong length fails before a pair is
    // read. A byteCount of 0 accepts just the empty text.
    return byteCount >= 0 && text.size() == qsizetype(HexTextLength(byteCount)) &&
           allPairsAreHex(text);
}

} // namespace

QByteArray EncodeHexText(std::span<const quint8> bytes)
{
    QByteArray text;
    text.reserve(qsizetype(2 * bytes.size()));
    for (quint8 value : bytes) {
        text.append(UpperDigits[value >> 4]);
        text.append(UpperDigits[value & 0x0F]);
    }
    return text;
}

QByteArray HexByte(quint8 value)
{
    // The span points at the parameter, which lives until the encoded copy is returned.
    return EncodeHexText(std::span<const quint8>(&value, 1));
}

void DecodeHexText(QByteArrayView text, std::span<quint8> target)
{
    decodeInto(text, target);
}

void DecodeHexText(QStringView text, std::span<quint8> target)
{
    decodeInto(text, target);
}

bool AllPairsAreHex(QByteArrayView text)
{
    return allPairsAreHex(text);
}

bool IsStrictHexText(QByteArrayView text, int byteCount)
{
    return isStrictHexText(text, byteCount);
}

bool IsStrictHexText(QStringView text, int byteCount)
{
    return isStrictHexText(text, byteCount);
}

bool IsStrictControlData(QByteArrayView text, SettingsLayout layout)
{
    return isStrictHexText(text, ImageSize(layout));
}

bool IsStrictControlData(QStringView text, SettingsLayout layout)
{
    return isStrictHexText(text, ImageSize(layout));
}

bool IsStrictSocketData(QByteArrayView text)
{
    return isStrictHexText(text, tDosen::Size);
}

bool IsStrictSocketData(QStringView text)
{
    return isStrictHexText(text, tDosen::Size);
}

} // namespace SettingsVeridaneV26_V27I
