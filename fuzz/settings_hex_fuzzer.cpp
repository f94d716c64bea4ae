// Hex texts of a settings snapshot (CONTROL_DATA in both layouts, SOCKET_DATA) as the
// database, a file or a device may hold them: decoding is lenient and stays inside its image,
// encoding gives the strict form, and a strict text survives the way through the editor's
// working copy unchanged but for the letter case.

#include "fuzz/fuzz_support.h"
#include "shared/settings_hex_text.h"
#include "shared/settings_snapshot_codec.h"

using namespace SettingsVeridaneV26_V27I;

namespace {

void checkControlData(QByteArrayView text, SettingsLayout layout)
{
    using fuzzing::check;
    const rRegelDataV27I working = DecodeControlData(text, layout);
    const QByteArray encoded = EncodeControlData(working, layout);
    check(IsStrictControlData(encoded, layout), "the encoded image is strict hex text");
    check(EncodeControlData(DecodeControlData(encoded, layout), layout) == encoded,
          "decoding an encoded image gives it back");
    if (IsStrictControlData(text, layout))
        check(encoded == text.toByteArray().toUpper(), "a strict text goes through unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using fuzzing::check;
    if (size == 0)
        return 0;
    // The first byte says which text the rest is: an image of either layout or the socket table.
    const int kind = data[0] % 3;
    const QByteArray bytes = fuzzing::bytesOf(data + 1, size - 1);
    const QString text = QString::fromLatin1(bytes);

    if (kind == 0) {
        checkControlData(bytes, SettingsLayout::V27I);
    } else if (kind == 1) {
        checkControlData(bytes, SettingsLayout::V26);
    } else {
        const QByteArray encoded = EncodeSocketData(DecodeSocketData(bytes));
        check(IsStrictSocketData(encoded), "the encoded socket table is strict hex text");
        if (IsStrictSocketData(bytes))
            check(encoded == bytes.toUpper(), "a strict socket table goes through unchanged");
    }

    // The byte and text forms of the input agree.
    check(IsStrictSocketData(bytes) == IsStrictSocketData(QStringView(text)),
          "both forms: socket table");
    for (const SettingsLayout layout : {SettingsLayout::V26, SettingsLayout::V27I})
        check(IsStrictControlData(bytes, layout) == IsStrictControlData(QStringView(text), layout),
              "both forms: image");
    std::array<quint8, 64> fromBytes{};
    std::array<quint8, 64> fromText{};
    DecodeHexText(bytes, fromBytes);
    DecodeHexText(QStringView(text), fromText);
    check(fromBytes == fromText, "both forms decode alike");
    const QByteArray pairs = bytes.left(std::min<qsizetype>(128, bytes.size() & ~qsizetype(1)));
    if (AllPairsAreHex(pairs))
        check(EncodeHexText(std::span<const quint8>(fromBytes)).startsWith(pairs.toUpper()),
              "hex pairs decode to their bytes");
    return 0;
}
