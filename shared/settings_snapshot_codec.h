#pragma once

#include "shared/settings_layout.h"

#include <QByteArray>
#include <QByteArrayView>

// The road between a snapshot's texts (CONTROL_DATA, SOCKET_DATA) and the working copies the
// editor shows and changes: the image always in V27I form with its Singles in working order.
namespace SettingsVeridaneV26_V27I {

// Lenient decode of CONTROL_DATA of the given layout, swap into working order and, for V26,
// conversion to V27I form.
rRegelDataV27I DecodeControlData(QByteArrayView text, SettingsLayout layout);

// The inverse: for V26 the conversion back (hysteresis dropped), swap into the controller's
// order, hex text of the layout's size.
QByteArray EncodeControlData(const rRegelDataV27I &workingImage, SettingsLayout layout);

// The socket table holds no Single: decoding and encoding are the hex text alone.
tDosen DecodeSocketData(QByteArrayView text);
QByteArray EncodeSocketData(const tDosen &sockets);

} // namespace SettingsVeridaneV26_V27I
