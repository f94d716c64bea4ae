/*
 * Encodes single Intel HEX records and strings them together into a whole file.
 */
#include "updater/intel_hex_writer.h"

QByteArray intelHexRecord(int type, int address, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    unsigned sum = 0;
    for (char b : bytes)
        sum += quint8(b);
    // The checksum brings the record's byte sum to 0 modulo 256: the end record sums to 1 and gets
    // FF. The outer mask turns 0x100 into 0.
    bytes.append(char((0x100 - (sum & 0xFF)) & 0xFF));
    return ':' + bytes.toHex().toUpper();
}

QByteArray intelHexFile(const QByteArray &image, int from, int to)
{
    QByteArray text;
    for (int address = from; address < to; address += 16) {
        const int length = std::min(16, to - address);
        text += intelHexRecord(0, address, image.mid(address, length)) + "\r\n";
    }
    return text + intelHexRecord(1, 0, {}) + "\r\n";
}
