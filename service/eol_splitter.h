#pragma once

#include <QByteArray>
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

    static QByteArray crLf() { return QByteArrayLiteral("\r\n"); }
    static QByteArray acknowledgement() { return QByteArray(1, '\x06'); }

    void setMarker(const QByteArray &marker) { marker_ = marker; }
    const QByteArray &marker() const { return marker_; }

    void append(const QByteArray &bytes);
    // The next piece, or nothing while no byte waits. Only the start of a marker that may
    // still be completed stays behind.
    std::optional<Piece> takePiece();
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

    QByteArray marker_ = crLf();
    // The pieces are taken from begin_ on; the bytes before it are dropped only when more
    // arrive, so a chunk of many lines is not moved once per line.
    QByteArray pending_;
    qsizetype begin_ = 0;
};
