#pragma once

#include "service/eol_splitter.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

// Turns what a device link receives into the texts the protocol takes, alike for a serial port
// and a TCP connection: the bytes are cut at the end-of-line marker (CR LF, the byte 6, or none)
// and each piece collects in the device's receive buffer until its line end. A line that grows
// past lineLimit without its end is dropped up to that end, so that a device that never ends
// its line cannot grow the buffer without bound.
class LineFramer
{
public:
    static constexpr qsizetype lineLimit = 16 * 1024;

    struct Piece
    {
        QString text; // one character per byte
        bool endOfLine = false;
    };

    // What collecting a piece did with the buffer.
    enum class Collected
    {
        Kept,    // the buffer holds the piece now
        Dropped, // part of a line being dropped
        Overlong // the buffer grew past the limit and was dropped; droppedSize tells how far
    };

    void setMarker(const QByteArray &marker) { splitter_.setMarker(marker); }
    const QByteArray &marker() const { return splitter_.marker(); }

    void append(QByteArrayView bytes) { splitter_.append(bytes); }
    // Lets `fill` append the received bytes to the framer's own buffer.
    template<typename Fill>
    void appendWith(Fill &&fill)
    {
        splitter_.appendWith(std::forward<Fill>(fill));
    }
    // The next piece of what was appended, or nothing while no whole piece waits.
    std::optional<Piece> takePiece()
    {
        return takePiece([](qsizetype) { return QString(); });
    }
    // The same, with the text written into spareFor(size) when that string is ours alone and
    // has room, so that a line reuses the storage of one handled before.
    template<typename Spare>
    std::optional<Piece> takePiece(Spare &&spareFor)
    {
        const auto piece = splitter_.takePieceView();
        if (!piece)
            return std::nullopt;
        return Piece{latin1Text(piece->data, spareFor(piece->data.size())), piece->endOfLine};
    }
    // Appends the piece's text to the buffer, unless the line it belongs to is overlong.
    Collected collect(QString &buffer, const QString &text, bool endOfLine);
    qsizetype droppedSize() const { return droppedSize_; }

    // Forgets what a link left unfinished.
    void clear()
    {
        splitter_.clear();
        skipToLineEnd_ = false;
    }
    qsizetype pendingSize() const { return splitter_.pendingSize(); }

private:
    // Every byte the devices send is one character of the same value.
    static QString latin1Text(QByteArrayView bytes, QString spare);

    EolSplitter splitter_;
    // A line grew past the limit and was dropped: the rest of it up to its end goes too.
    bool skipToLineEnd_ = false;
    qsizetype droppedSize_ = 0;
};
