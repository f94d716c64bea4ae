/*
 * Deletes a language file when its modification time is strictly earlier than the program's.
 */
#include "shared/stale_language_file.h"

#include <QFile>
#include <QFileInfo>

bool isStaleLanguageFile(const QDateTime &program, const QDateTime &file)
{
    // Equal times do not count as stale, and an invalid time gives false, so the file stays.
    return program.isValid() && file.isValid() && program > file;
}

bool removeStaleLanguageFile(const QString &languageFile, const QString &programFile)
{
    const QFileInfo file(languageFile);
    const QFileInfo program(programFile);
    if (!file.isFile() || !program.isFile())
        return false;
    if (!isStaleLanguageFile(program.lastModified(), file.lastModified()))
        return false;
    return QFile::remove(file.filePath());
}
