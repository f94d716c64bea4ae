#include "service/message_server/msg_frames.h"

#include <QtEndian>

namespace msgserver {
namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest front part of the text that fits one frame and ends between two characters.
qsizetype nextCut(QByteArrayView utf8)
{
    if (utf8.size() <= maxPayloadSize)
        return utf8.size();
    qsizetype cut = maxPayloadSize;
    while (cut > 0 && isContinuationByte(utf8[cut]))
        --cut;
    // Not UTF-8 at all: cut anywhere rather than never.
    return cut > 0 ? cut : maxPayloadSize;
}

void appendFrame(QByteArray &out, QByteArrayView payload)
{
    char header[frameHeaderSize];
    qToBigEndian(static_cast<qint32>(payload.size()), header);
    out.append(header, frameHeaderSize);
    out.append(payload);
}

} // namespace

void appendFrames(QByteArray &out, QByteArrayView utf8)
{
    if (utf8.isEmpty()) {
        appendFrame(out, {});
        return;
    }
    while (!utf8.isEmpty()) {
        const qsizetype cut = nextCut(utf8);
        appendFrame(out, utf8.first(cut));
        utf8 = utf8.sliced(cut);
    }
}

qint32 frameLength(const char *header)
{
    return qFromBigEndian<qint32>(header);
}

} // namespace msgserver
