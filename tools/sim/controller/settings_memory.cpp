/*
 * Plays both transfers of a memory made of an image and a socket table. beginUpload empties the
 * buffers and starts receiving; take then acknowledges byte by byte and calls finishUpload when
 * the expected count is reached, which checks both sums, stores the data and builds the verdict
 * line. When that line is to be cut, its rest waits in m_later for takeLaterPart. The public fault
 * fields change the replies along the way.
 */
#include "tools/sim/controller/settings_memory.h"

#include <QRegularExpression>

namespace {

constexpr char lineEnd[] = "\r\n";
constexpr char acknowledgement = '\x06';

// A fixed pattern, so that a download is the same every time and differs from byte to byte.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // Seed 3 gives 3, 10, 17 and so on, modulo 256.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xff);
    return bytes;
}

QByteArray hexDigits(quint8 value)
{
    return QByteArray(1, char(value)).toHex().toUpper();
}

// Sums the codes of the hex characters, not the bytes they stand for, modulo 256: "0A" gives 48 +
// 65 = 113.
quint8 characterSum(QByteArrayView text)
{
    quint8 sum = 0;
    for (char c : text)
        sum = quint8(sum + quint8(c));
    return sum;
}

} // namespace

SettingsMemory::SettingsMemory(const QString &firmware)
    : m_image(pattern(imageSizeFor(firmware), 3))
    , m_sockets(pattern(socketSize, 11))
{}

int SettingsMemory::imageSizeFor(const QString &firmware)
{
    static const QRegularExpression version(QStringLiteral("V(\\d+)"));
    const auto match = version.match(firmware);
    // "veridaneI V28 EN" gives 28 and so the larger image; a text without a version counts as 0.
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    const bool second = firmware.contains(QLatin1String("veridaneI"), Qt::CaseInsensitive);
    return second && number >= 27 ? 6394 : 6266;
}

void SettingsMemory::resize(const QString &firmware)
{
    // Earlier pokes and uploads to the image are lost; the socket table stays.
    m_image = pattern(imageSizeFor(firmware), 3);
}

bool SettingsMemory::poke(int offset, const QByteArray &bytes)
{
    // Subtracting the size, rather than adding it to offset, avoids an overflow.
    if (offset < 0 || bytes.isEmpty() || offset > imageSize() - bytes.size())
        return false;
    m_image.replace(offset, bytes.size(), bytes);
    return true;
}

QByteArray SettingsMemory::downloadText() const
{
    const QByteArray sockets = socketShort ? m_sockets.left(socketSize - 1) : m_sockets;
    return QByteArrayLiteral("DATA RAM") + lineEnd + m_image.toHex().toUpper() + lineEnd +
           "END RAM" + lineEnd + "SOCKET DATA" + lineEnd + sockets.toHex().toUpper() + lineEnd +
           "SOCKET END" + lineEnd;
}

QByteArray SettingsMemory::beginUpload()
{
    m_receiving = true;
    m_received.clear();
    m_later.clear();
    return (startText.isEmpty() ? QByteArrayLiteral("RECEIVE START") : startText) + lineEnd;
}

int SettingsMemory::uploadLength() const
{
    // Each part is hex text followed by two checksum digits: for 6394 bytes, 12788 + 2 + 238 + 2 =
    // 13030 characters, without the opening byte.
    return 2 * imageSize() + 2 + 2 * socketSize + 2;
}

QByteArray SettingsMemory::take(const QByteArray &bytes)
{
    QByteArray answer;
    for (char byte : bytes) {
        // finishUpload ends receiving, so bytes after the last expected one are dropped.
        if (!m_receiving)
            break;
        m_received += byte;
        // Every byte is acknowledged, the opening byte 0 too.
        if (acknowledgeLimit < 0 || m_received.size() <= acknowledgeLimit) {
            if (lineEndBeforeAck && m_received.size() == 1)
                answer += lineEnd;
            answer += acknowledgement;
        }
        if (m_received.size() - 1 == uploadLength())
            answer += finishUpload();
    }
    return answer;
}

QByteArray SettingsMemory::finishUpload()
{
    m_receiving = false;
    const QByteArray text = m_received.mid(1);
    const int imageText = 2 * imageSize();
    const QByteArray imageHex = text.left(imageText);
    const QByteArray socketHex = text.mid(imageText + 2, 2 * socketSize);
    const quint8 first = characterSum(imageHex);
    // The second sum continues the first over the socket digits and leaves out the image's
    // checksum digits.
    const quint8 second = quint8(first + characterSum(socketHex));
    const bool valid =
        text.mid(imageText, 2) == hexDigits(first) && text.right(2) == hexDigits(second);
    if (valid && !wrongChecksum) {
        m_image = QByteArray::fromHex(imageHex);
        m_sockets = QByteArray::fromHex(socketHex);
    }
    const quint8 reported = wrongChecksum ? quint8(second + 1) : second;
    const QByteArray line = verdictText.isEmpty()
                                ? hexDigits(reported) + " CHECKSUM" + (valid ? " OK" : " ERROR")
                                : verdictText;
    // Cut after 4, "3F CHECKSUM OK" returns "3F C" now and keeps "HECKSUM OK" with the line end
    // for later; a cut at or beyond the length sends the whole line.
    if (verdictCut < 0 || verdictCut >= line.size())
        return line + lineEnd;
    m_later = line.mid(verdictCut) + lineEnd;
    return line.left(verdictCut);
}
