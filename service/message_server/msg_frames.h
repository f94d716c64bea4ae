#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Frames of the message link: a 4-byte signed length, most significant byte first, then that
// many bytes of UTF-8 text. Length 0 is a keep-alive; a receiver takes at most 999 bytes.
namespace msgserver {

inline constexpr int frameHeaderSize = 4;
inline constexpr int maxPayloadSize = 999;

// Appends the frames of one message: an empty message becomes a keep-alive frame; a text longer
// than one frame holds goes out in several, each cut between two characters, so that a receiver
// that joins the texts gets the message back.
void appendFrames(QByteArray &out, QByteArrayView utf8);

// The length announced by a frame header (frameHeaderSize bytes).
qint32 frameLength(const char *header);

} // namespace msgserver
