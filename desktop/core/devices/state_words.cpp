/*
 * Recognises the service's state and summary words in either language, and takes such a word out
 * of a variant. The tests go through isOneOf, so a new word needs just its two spellings.
 */
#include "desktop/core/devices/state_words.h"

namespace desktop {

namespace {

bool isOneOf(const QString &word, QLatin1StringView german, QLatin1StringView english)
{
    // The comparison is exact, including case and spaces, so an empty word from wordOf matches
    // none of the states.
    return word == german || word == english;
}

} // namespace

bool isOnlineWord(const QString &word)
{
    return isOneOf(word, QLatin1StringView("Online"), QLatin1StringView("Online"));
}

bool isOfflineWord(const QString &word)
{
    return isOneOf(word, QLatin1StringView("Offline"), QLatin1StringView("Offline"));
}

bool isAlarmWord(const QString &word)
{
    return isOneOf(word, QLatin1StringView("Alarm"), QLatin1StringView("Alarm"));
}

bool isWarningWord(const QString &word)
{
    return isOneOf(word, QLatin1StringView("Warnung"), QLatin1StringView("Warning"));
}

bool isNotRegulatingWord(const QString &word)
{
    return isOneOf(word, QLatin1StringView("Nicht im Regelbetrieb"),
                   QLatin1StringView("Not in control mode"));
}

QString wordOf(const Variant &value)
{
    return value.text().value_or(QString());
}

} // namespace desktop
