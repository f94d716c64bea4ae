#pragma once

#include "tools/sim/controller/controller_state.h"

#include <QByteArrayList>
#include <QDateTime>

// The lines a controller prints, without their line end, in the display's single-byte
// character set (Latin-1; other characters become '?').
namespace display_lines {

// "E", the time as hh:mm, an eight-character weekday area and the date as dd.mm. (no year),
// e.g. "E14:05    Mi, 05.03.".
QByteArray dateLine(const QDateTime &clock);

// "E", the digit, a blank, "(", the sensor code, the status character, ")", the value field
// right-aligned in seven characters and the unit, e.g. "E1 (Te )   25.3°C".
QByteArray inputLine(int number, const DisplayInput &input);

QByteArray noControlLine();

// Two numbers and "END" separated by blanks: free and total memory units.
QByteArray memoryAnswer(const DeviceMemory &memory);

// One display block: the date line and the input lines in number order, or a single
// "NO CONTROL" line, or nothing while the device is silent.
QByteArrayList displayBlock(const ControllerState &state);

} // namespace display_lines
