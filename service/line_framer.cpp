#include "service/line_framer.h"

#include <algorithm>

namespace {

// A new text gets a little room, so that its storage fits the next line of about its length
// when it is reused.
constexpr qsizetype roomStep = 16;
constexpr qsizetype leastRoom = 32;

} // namespace

QString LineFramer::latin1Text(QByteArrayView bytes, QString spare)
{
    const qsizetype size = bytes.size();
    if (size == 0)
        return QString::fromLatin1(bytes);
    QString text;
    if (spare.isDetached() && spare.capacity() >= size)
        text = std::move(spare);
    else
        text.reserve(std::max(leastRoom, (size + roomStep - 1) / roomStep * roomStep));
    text.resize(size);
    char16_t *to = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes)
        *to++ = char16_t(uchar(byte));
    return text;
}

LineFramer::Collected LineFramer::collect(QString &buffer, const QString &text, bool endOfLine)
{
    buffer += text;
    if (!skipToLineEnd_ && buffer.size() <= lineLimit)
        return Collected::Kept;
    const bool wasSkipping = skipToLineEnd_;
    droppedSize_ = buffer.size();
    buffer.clear();
    skipToLineEnd_ = !endOfLine;
    return wasSkipping ? Collected::Dropped : Collected::Overlong;
}
