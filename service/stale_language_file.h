#pragma once

#include <QDateTime>
#include <QString>

// The service's English texts lie in the folder "Language" beside it. A language file older
// than the service program is left from an earlier version, whose texts may no longer fit:
// it is deleted at start, and the service speaks German until a fitting file comes.

// The language file that the check looks after, in the given language folder.
QString serviceLanguageFile(const QString &languageFolder);

// Whether a language file last changed at `file` is older than the program changed at `program`.
bool isStaleLanguageFile(const QDateTime &program, const QDateTime &file);

// Deletes the stale language file; true when it did. A missing file or program, or a file that
// cannot be deleted, leaves everything as it is.
bool deleteStaleLanguageFile(const QString &languageFolder, const QString &programFile);
