#pragma once

#include <QDateTime>
#include <QString>

// A program's language file that is older than the program file is left from an earlier
// version, whose texts may no longer fit: both programs delete it at start and speak German
// until a fitting file comes.

// Whether a language file last changed at `file` is older than the program changed at `program`.
bool isStaleLanguageFile(const QDateTime &program, const QDateTime &file);

// Deletes the language file when it is stale; true when it did. A missing file or program, or a
// file that cannot be deleted, leaves everything as it is.
bool removeStaleLanguageFile(const QString &languageFile, const QString &programFile);
