#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The end-of-line layer of a TCP device link. It cuts the received stream at a marker (CR LF,
// the byte 6, or none) and hands the pieces out one at a time, so that a handler may change
// the marker between two pieces of the same received chunk. A piece ends at the marker, which
// is not handed on; text before a marker that has not arrived yet is handed on at once with
// the end-of-line flag clear. Without a marker every chunk is one piece with the flag set.
class EolSplitter
{
public:
    struct Piece
    {
        QByteArray data;
        bool endOfLine = false;
    };
    // A piece that points into the splitter: valid until the next call that changes it.
    struct PieceView
    {
        QByteArrayView data;
        bool endOfLine = false;
    };

    static QByteArray crLf() { return QByteArrayLiteral("\r\n"); }
    static QByteArray acknowledgement() { return QByteArray(1, '\x06'); }

    void setMarker(const QByteArray &marker) { marker_ = marker; }
    const QByteArray &marker() const { return marker_; }

    void append(QByteArrayView bytes)
    {
        appendWith([bytes](QByteArray &pending) { pending.append(bytes); });
    }
    // Lets `fill` append to the pending bytes in place, so that a reader copies into the
    // splitter's buffer without a chunk of its own.
    template<typename Fill>
    void appendWith(Fill &&fill)
    {
        makeRoom();
        fill(pending_);
    }
    // The next piece, or nothing while no byte waits. Only the start of a marker that may
    // still be completed stays behind.
    std::optional<Piece> takePiece();
    std::optional<PieceView> takePieceView();
    void clear()
    {
        pending_.clear();
        begin_ = 0;
    }
    // Bytes waiting to be handed on.
    qsizetype pendingSize() const { return pending_.size() - begin_; }

private:
    // How many bytes at the end of the pending text could begin the marker.
    qsizetype markerStartAtEnd() const;
    // Drops the bytes handed on, keeping the buffer for the next chunk unless it grew large.
    void makeRoom();

    QByteArray marker_ = crLf();
    // The pieces are taken from begin_ on; the bytes before it are dropped only when more
    // arrive, so a chunk of many lines is not moved once per line, and a piece handed out as a
    // view stays valid until then.
    QByteArray pending_;
    qsizetype begin_ = 0;
};
