#pragma once

#include "shared/stale_language_file.h"

#include <QString>

// The service's English texts lie in the folder "Language" beside it; a stale one is deleted
// at start (shared/stale_language_file.h).

// The language file that the check looks after, in the given language folder.
QString serviceLanguageFile(const QString &languageFolder);

// Deletes the service's stale language file; true when it did.
bool deleteStaleLanguageFile(const QString &languageFolder, const QString &programFile);
