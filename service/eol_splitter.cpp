#include "service/eol_splitter.h"

std::optional<EolSplitter::Piece> EolSplitter::takePiece()
{
    if (pending_.isEmpty())
        return std::nullopt;
    if (marker_.isEmpty()) {
        Piece piece{pending_, true};
        pending_.clear();
        return piece;
    }
    if (const qsizetype at = pending_.indexOf(marker_); at >= 0) {
        Piece piece{pending_.left(at), true};
        pending_.remove(0, at + marker_.size());
        return piece;
    }
    const qsizetype kept = markerStartAtEnd();
    if (kept == pending_.size())
        return std::nullopt;
    Piece piece{pending_.left(pending_.size() - kept), false};
    pending_.remove(0, piece.data.size());
    return piece;
}

qsizetype EolSplitter::markerStartAtEnd() const
{
    for (qsizetype n = std::min(marker_.size() - 1, pending_.size()); n > 0; --n)
        if (pending_.endsWith(marker_.left(n)))
            return n;
    return 0;
}
