#include "service/line_framer.h"

std::optional<LineFramer::Piece> LineFramer::takePiece()
{
    const auto piece = splitter_.takePieceView();
    if (!piece)
        return std::nullopt;
    // Every byte the devices send is one character of the same value.
    return Piece{QString::fromLatin1(piece->data), piece->endOfLine};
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
