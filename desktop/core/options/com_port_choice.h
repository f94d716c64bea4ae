#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace desktop {

// The entries of the serial port chooser: "COM n" for every number whose device path (see
// serialPortPath) exists, sorted as text (COM10 before COM2), then "Kein Com-Port".
QStringList ComPortChoices(const std::function<bool(int)> &exists, int highestNumber = 256);

// The entry to preselect for a stored number: "COM n" exactly, the last entry for 0, none
// (-1) when the port is not there.
int FindComPort(const QStringList &choices, int number);

// The number an entry stands for: 0 for "Kein Com-Port", nothing for an entry that is not a
// port.
std::optional<int> ComPortNumber(const QString &entry);

QString NoComPortText();

} // namespace desktop
