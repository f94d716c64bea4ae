#pragma once

#include "shared/settings_layout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <span>

// Hex text form of the settings image and the socket table: two upper-case hexadecimal digits
// per byte, most significant first, nothing in between.
namespace SettingsVeridaneV26_V27I {

QByteArray EncodeHexText(std::span<const quint8> bytes);

// The two upper-case digits of one byte (the checksums travel this way).
QByteArray HexByte(quint8 value);

// Lenient decoding, for texts read from devices, the database and files: the target is
// zero-filled, then byte i receives character pair i (0-9, A-F, a-f); a pair that is not two
// hexadecimal digits gives 0, an odd last character is ignored, pairs beyond the target are
// ignored and a short text leaves the remaining bytes 0. Never writes outside `target`.
void DecodeHexText(QByteArrayView text, std::span<quint8> target);
void DecodeHexText(QStringView text, std::span<quint8> target);

// Every complete character pair is a hexadecimal number (an odd last character is not
// looked at).
bool AllPairsAreHex(QByteArrayView text);

// Strict check before a text is written into a device: exactly 2 x byteCount characters, and
// every pair hexadecimal.
bool IsStrictHexText(QByteArrayView text, int byteCount);
bool IsStrictHexText(QStringView text, int byteCount);
bool IsStrictControlData(QByteArrayView text, SettingsLayout layout);
bool IsStrictControlData(QStringView text, SettingsLayout layout);
bool IsStrictSocketData(QByteArrayView text);
bool IsStrictSocketData(QStringView text);

} // namespace SettingsVeridaneV26_V27I
