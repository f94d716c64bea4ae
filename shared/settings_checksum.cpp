/*
 * Sums the character codes of the two hex texts and joins texts and sums into one upload text. The
 * second sum is seeded with the first, so it depends on both texts.
 */
#include "shared/settings_checksum.h"

#include "shared/settings_hex_text.h"

namespace SettingsVeridaneV26_V27I {

namespace {

quint8 sumOfCharacterCodes(QByteArrayView text, quint8 start)
{
    quint8 sum = start;
    for (char c : text) {
        // The cast to quint8 drops the carry: 250 plus '0' (48) gives 42.
        sum = static_cast<quint8>(sum + static_cast<unsigned char>(c));
    }
    return sum;
}

} // namespace

ConfigChecksums ComputeConfigChecksums(QByteArrayView dataRam, QByteArrayView socketData)
{
    ConfigChecksums checksums;
    checksums.CheckSum1 = sumOfCharacterCodes(dataRam, 0);
    checksums.CheckSum2 = sumOfCharacterCodes(socketData, checksums.CheckSum1);
    return checksums;
}

// The checksums are taken as given, so they must come from the same two texts.
QByteArray BuildUploadText(QByteArrayView dataRam, QByteArrayView socketData,
                           ConfigChecksums checksums)
{
    QByteArray text;
    text.reserve(dataRam.size() + socketData.size() + 4);
    text.append(dataRam);
    text.append(HexByte(checksums.CheckSum1));
    text.append(socketData);
    text.append(HexByte(checksums.CheckSum2));
    return text;
}

} // namespace SettingsVeridaneV26_V27I
