#include "service/stale_language_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString serviceLanguageFile(const QString &languageFolder)
{
    return QDir(languageFolder).filePath(QStringLiteral("veridane_service_en.qm"));
}

bool isStaleLanguageFile(const QDateTime &program, const QDateTime &file)
{
    return program.isValid() && file.isValid() && program > file;
}

bool deleteStaleLanguageFile(const QString &languageFolder, const QString &programFile)
{
    const QFileInfo file(serviceLanguageFile(languageFolder));
    const QFileInfo program(programFile);
    if (!file.isFile() || !program.isFile())
        return false;
    if (!isStaleLanguageFile(program.lastModified(), file.lastModified()))
        return false;
    return QFile::remove(file.filePath());
}
