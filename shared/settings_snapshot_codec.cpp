/*
 * Turns the hex text of a snapshot into working images and back. Both directions pass through the
 * byte image of the layout the caller names, so decoding swaps before it converts and encoding
 * converts before it swaps. A text must therefore be read with the layout it was written in.
 */
#include "shared/settings_snapshot_codec.h"

#include "shared/settings_byte_order.h"
#include "shared/settings_conversion.h"
#include "shared/settings_hex_text.h"

namespace SettingsVeridaneV26_V27I {

rRegelDataV27I DecodeControlData(QByteArrayView text, SettingsLayout layout)
{
    if (layout == SettingsLayout::V26) {
        rRegelDataV26 image;
        DecodeHexText(text, image.bytes());
        SwapRegelDataV26(image);
        return ConvertV26ToV27I(image);
    }
    rRegelDataV27I image;
    DecodeHexText(text, image.bytes());
    SwapRegelDataV27I(image);
    return image;
}

QByteArray EncodeControlData(const rRegelDataV27I &workingImage, SettingsLayout layout)
{
    if (layout == SettingsLayout::V26) {
        rRegelDataV26 image = ConvertV27IToV26(workingImage);
        SwapRegelDataV26(image);
        return EncodeHexText(image.bytes());
    }
    // The swap works in place, so it runs on a copy and leaves the caller's image in working
    // order.
    rRegelDataV27I image = workingImage;
    SwapRegelDataV27I(image);
    return EncodeHexText(image.bytes());
}

tDosen DecodeSocketData(QByteArrayView text)
{
    tDosen sockets;
    DecodeHexText(text, sockets.bytes());
    return sockets;
}

QByteArray EncodeSocketData(const tDosen &sockets)
{
    return EncodeHexText(sockets.bytes());
}

} // namespace SettingsVeridaneV26_V27I
