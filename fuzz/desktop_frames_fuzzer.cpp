// The desktop's reading of the message link: the byte stream is cut into frames and the frames'
// texts into messages. Whatever arrives and however the socket splits it, the reader must give
// the same events, deliver no text longer than a frame may be, and the cutter must give
// messages without ';' and keep its unfinished rest bounded. The first input byte chooses the
// size of the pieces the stream arrives in.

#include "desktop/core/link/msg_frame_reader.h"
#include "desktop/core/link/received_text_cutter.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <vector>

namespace {

using desktop::TMsgFrameReader;
using Event = TMsgFrameReader::Event;

std::vector<Event> readInPieces(const QByteArray &stream, qsizetype piece)
{
    TMsgFrameReader reader;
    std::vector<Event> events;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        reader.Feed(stream.constData() + at, std::min(piece, stream.size() - at), events);
        if (!events.empty() && events.back().kind == Event::Kind::Close) {
            break; // the link is closed: nothing after it is read
        }
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    if (size == 0) {
        return 0;
    }
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray stream = fuzzing::bytesOf(data + 1, size - 1);

    const std::vector<Event> whole = readInPieces(stream, stream.size() + 1);
    check(readInPieces(stream, piece) == whole, "the same events however the stream is split");

    desktop::TReceivedTextCutter cutter;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const Event &event = whole[i];
        switch (event.kind) {
        case Event::Kind::KeepAlive:
            check(event.length <= 0 && event.text.isEmpty(), "a keep-alive has no text");
            break;
        case Event::Kind::Message:
            check(event.length > 0 && event.length <= TMsgFrameReader::MaxPayload,
                  "a delivered frame is at most 999 bytes");
            check(event.text.toUtf8().size() <= event.length, "the text is the frame's bytes");
            break;
        case Event::Kind::Refused:
            check(event.length > TMsgFrameReader::MaxPayload &&
                      event.length <= TMsgFrameReader::MaxSkippedPayload,
                  "refused only above 999 bytes, skipped only up to the bound");
            break;
        case Event::Kind::Close:
            check(event.length > TMsgFrameReader::MaxSkippedPayload, "closed only past the bound");
            check(i + 1 == whole.size(), "nothing after the close");
            break;
        }
        for (const QString &message : cutter.Cut(event.text)) {
            check(!message.contains(u';'), "a message ends at its ';'");
        }
        check(cutter.Pending().size() <= desktop::TReceivedTextCutter::MaxPendingChars,
              "the unfinished rest stays bounded");
    }
    return 0;
}
