#pragma once

#include <QString>

// Maps a COM port number of the device table to a device path: "%n" of the pattern replaced by
// the number; without a pattern COM n is /dev/ttyS(n-1). Numbers below 1 give an empty path.
QString serialPortPath(const QString &pattern, int comNumber);
