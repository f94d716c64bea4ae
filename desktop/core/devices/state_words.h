#pragma once

#include "shared/variant.h"

#include <QString>

// The service sends its state and summary words in its current language, which may differ from
// the desktop's. They are compared with both the German and the English text.
namespace desktop {

bool isOnlineWord(const QString &word);
bool isOfflineWord(const QString &word);
bool isAlarmWord(const QString &word);
bool isWarningWord(const QString &word);
bool isNotRegulatingWord(const QString &word);

// The word a variant holds; empty when it holds no text.
QString wordOf(const Variant &value);

} // namespace desktop
