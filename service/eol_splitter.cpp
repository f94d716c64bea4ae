#include "service/eol_splitter.h"

void EolSplitter::append(const QByteArray &bytes)
{
    if (begin_ > 0) {
        pending_.remove(0, begin_);
        begin_ = 0;
    }
    pending_ += bytes;
}

std::optional<EolSplitter::Piece> EolSplitter::takePiece()
{
    const qsizetype size = pendingSize();
    if (size == 0)
        return std::nullopt;
    if (marker_.isEmpty()) {
        Piece piece{pending_.mid(begin_), true};
        clear();
        return piece;
    }
    if (const qsizetype at = pending_.indexOf(marker_, begin_); at >= 0) {
        Piece piece{pending_.mid(begin_, at - begin_), true};
        begin_ = at + marker_.size();
        if (begin_ == pending_.size())
            clear();
        return piece;
    }
    const qsizetype kept = markerStartAtEnd();
    if (kept == size)
        return std::nullopt;
    Piece piece{pending_.mid(begin_, size - kept), false};
    begin_ += piece.data.size();
    return piece;
}

qsizetype EolSplitter::markerStartAtEnd() const
{
    const QByteArrayView rest = QByteArrayView(pending_).sliced(begin_);
    for (qsizetype n = std::min(marker_.size() - 1, rest.size()); n > 0; --n)
        if (rest.endsWith(QByteArrayView(marker_).first(n)))
            return n;
    return 0;
}
