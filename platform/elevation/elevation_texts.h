#pragma once

#include <QString>
#include <QtGlobal>

namespace elevation {

// The user's text for a task's result code (German source, translated like the program).
QString errorText(quint32 code);

} // namespace elevation
