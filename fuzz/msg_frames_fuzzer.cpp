// The frames the message link writes: any text cut into frames must come back whole when the
// receiver joins them, each frame must obey the receiver's limits, and a text that is UTF-8
// must be cut only between two characters.

#include "fuzz/fuzz_support.h"
#include "service/message_server/msg_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    const QByteArray text = fuzzing::bytesOf(data, size);
    QByteArray frames("prefix");
    msgserver::appendFrames(frames, text);
    check(frames.startsWith("prefix"), "appendFrames keeps what the buffer held");

    const bool utf8 = fuzzing::utf8Text(text).has_value();
    QByteArray joined;
    int count = 0;
    for (qsizetype at = 6; at < frames.size(); ++count) {
        check(frames.size() - at >= msgserver::frameHeaderSize, "a whole frame header");
        const qint32 length = msgserver::frameLength(frames.constData() + at);
        at += msgserver::frameHeaderSize;
        check(length >= 0 && length <= msgserver::maxPayloadSize, "a length the receiver takes");
        check(frames.size() - at >= length, "the payload the header announces");
        const QByteArrayView payload(frames.constData() + at, length);
        check(length > 0 || text.isEmpty(), "a keep-alive only for an empty text");
        check(!utf8 || fuzzing::utf8Text(payload).has_value(), "UTF-8 is cut between characters");
        joined += payload;
        at += length;
    }
    check(joined == text, "the joined frames give the text back");
    check(count >= 1, "at least one frame");
    check(!utf8 || count <= 1 + text.size() / (msgserver::maxPayloadSize - 3),
          "no needless frames");
    return 0;
}
