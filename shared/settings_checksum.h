#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Checksums that go with a settings upload; they are sums over the hex texts as sent.
namespace SettingsVeridaneV26_V27I {

struct ConfigChecksums
{
    quint8 CheckSum1 = 0; // character codes of the image text, modulo 256
    quint8 CheckSum2 = 0; // CheckSum1 plus the character codes of the socket text, modulo 256

    friend bool operator==(const ConfigChecksums &, const ConfigChecksums &) = default;
};

ConfigChecksums ComputeConfigChecksums(QByteArrayView dataRam, QByteArrayView socketData);

// What the controller receives after the byte 0: the image text, CheckSum1 as two
// upper-case hex digits, the socket text, CheckSum2 as two upper-case hex digits.
QByteArray BuildUploadText(QByteArrayView dataRam, QByteArrayView socketData,
                           ConfigChecksums checksums);

} // namespace SettingsVeridaneV26_V27I
