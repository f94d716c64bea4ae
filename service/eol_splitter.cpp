/*
 * Cuts pieces off the front of pending_ by moving begin_ forward, so that taking one moves no
 * bytes; makeRoom() drops the used part when more input is appended.
 */
#include "service/eol_splitter.h"

namespace {

// A buffer that grew past this for a burst is given back rather than kept per link.
constexpr qsizetype keptCapacity = 64 * 1024;

} // namespace

void EolSplitter::makeRoom()
{
    if (begin_ == 0)
        return;
    if (begin_ < pending_.size())
        pending_.remove(0, begin_);
    else if (pending_.capacity() > keptCapacity)
        pending_.clear();
    else
        pending_.resize(0);
    begin_ = 0;
}

std::optional<EolSplitter::Piece> EolSplitter::takePiece()
{
    const auto view = takePieceView();
    if (!view)
        return std::nullopt;
    // A deep copy, so the piece outlives later changes to pending_.
    return Piece{view->data.toByteArray(), view->endOfLine};
}

std::optional<EolSplitter::PieceView> EolSplitter::takePieceView()
{
    const qsizetype size = pendingSize();
    if (size == 0)
        return std::nullopt;
    const QByteArrayView rest = QByteArrayView(pending_).sliced(begin_);
    if (marker_.isEmpty()) {
        begin_ = pending_.size();
        return PieceView{rest, true};
    }
    if (const qsizetype at = rest.indexOf(marker_); at >= 0) {
        begin_ += at + marker_.size();
        return PieceView{rest.first(at), true};
    }
    // With the marker CR LF, "AB" CR gives "AB" with the flag clear and keeps the CR; when LF
    // follows, the next piece is empty with the flag set.
    const qsizetype kept = markerStartAtEnd();
    if (kept == size)
        return std::nullopt;
    begin_ += size - kept;
    return PieceView{rest.first(size - kept), false};
}

qsizetype EolSplitter::markerStartAtEnd() const
{
    const QByteArrayView rest = QByteArrayView(pending_).sliced(begin_);
    // The longest start is tried first, so that no byte of a possible marker is handed on; a
    // one-byte marker keeps nothing back.
    for (qsizetype n = std::min(marker_.size() - 1, rest.size()); n > 0; --n)
        if (rest.endsWith(QByteArrayView(marker_).first(n)))
            return n;
    return 0;
}
