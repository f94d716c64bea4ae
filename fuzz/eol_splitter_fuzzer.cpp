// The end-of-line layer of a TCP device link: chunks arrive, the marker changes between pieces
// as the transfer states do, and every byte must come out once, in order, cut only at the
// marker, with nothing held back but the start of a marker.

#include "fuzz/fuzz_support.h"
#include "service/eol_splitter.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QByteArray markerNumber(int n)
{
    switch (n) {
    case 0:
        return EolSplitter::crLf();
    case 1:
        return EolSplitter::acknowledgement();
    default:
        return QByteArray();
    }
}

// Takes every piece there is; `rest` holds what was appended and not yet handed out.
void takeAll(EolSplitter &splitter, QByteArray &rest)
{
    using fuzzing::check;
    const QByteArray marker = splitter.marker();
    const qsizetype most = rest.size() + 1;
    for (qsizetype round = 0;; ++round) {
        check(round <= most, "pieces come to an end");
        const auto piece = splitter.takePiece();
        if (!piece) {
            check(rest.isEmpty() || (rest.size() < marker.size() && marker.startsWith(rest)),
                  "only the start of a marker stays behind");
            return;
        }
        check(marker.isEmpty() || !piece->data.contains(marker), "a piece holds no marker");
        if (marker.isEmpty()) {
            check(piece->endOfLine && piece->data == rest, "without a marker a chunk is a piece");
            rest.clear();
            continue;
        }
        const QByteArray taken = piece->endOfLine ? piece->data + marker : piece->data;
        check(!taken.isEmpty(), "no empty piece without a line end");
        check(rest.startsWith(taken), "the bytes come out in order, the marker dropped");
        rest.remove(0, taken.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    EolSplitter splitter;
    QByteArray rest;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0: {
            const std::string chunk = input.ConsumeRandomLengthString(256);
            const QByteArray bytes(chunk.data(), qsizetype(chunk.size()));
            splitter.append(bytes);
            rest += bytes;
            break;
        }
        case 1:
            takeAll(splitter, rest);
            break;
        case 2:
            splitter.setMarker(markerNumber(input.ConsumeIntegralInRange(0, 2)));
            break;
        case 3:
            if (input.ConsumeBool()) {
                splitter.clear();
                rest.clear();
            } else if (const auto piece = splitter.takePiece()) {
                // One piece, as a handler that changes the marker next would take it.
                const QByteArray &marker = splitter.marker();
                const QByteArray taken =
                    piece->endOfLine && !marker.isEmpty() ? piece->data + marker : piece->data;
                fuzzing::check(rest.startsWith(taken), "one piece from the front");
                rest.remove(0, taken.size());
            }
            break;
        }
    }
    takeAll(splitter, rest);
    return 0;
}
