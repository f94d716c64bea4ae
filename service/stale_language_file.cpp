/*
 * Ties the shared check for stale language files to the one compiled file that this service loads
 * its texts from.
 */
#include "service/stale_language_file.h"

#include <QDir>

QString serviceLanguageFile(const QString &languageFolder)
{
    return QDir(languageFolder).filePath(QStringLiteral("veridane_service_en.qm"));
}

bool deleteStaleLanguageFile(const QString &languageFolder, const QString &programFile)
{
    return removeStaleLanguageFile(serviceLanguageFile(languageFolder), programFile);
}
