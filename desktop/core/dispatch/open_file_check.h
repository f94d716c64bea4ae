#pragma once

#include <QString>

// The service names a spreadsheet it wrote for the user. Only an existing regular file with an
// absolute path and the ending ".xlsx" is handed to the desktop's default program: the name
// comes from the network and must not start anything else.
namespace desktop {

bool IsOpenableSpreadsheet(const QString &fileName);

} // namespace desktop
