/*
 * Tests the ending first, which needs no disk access, then asks the file system about the path
 * itself.
 */
#include "desktop/core/dispatch/open_file_check.h"

#include <QFileInfo>

namespace desktop {

bool IsOpenableSpreadsheet(const QString &fileName)
{
    if (!fileName.endsWith(QLatin1StringView(".xlsx"), Qt::CaseInsensitive)) {
        return false;
    }
    const QFileInfo file(fileName);
    return file.isAbsolute() && file.exists() && file.isFile();
}

} // namespace desktop
