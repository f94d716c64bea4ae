/*
 * Tests whether a word names a given device state, comparing it with one German and one English
 * spelling through isOneOf(). The tests are independent of each other and keep no state, so a word
 * that matches none of them is simply unknown to the caller.
 */
#include "desktop/core/dispatch/state_words.h"

namespace desktop {

namespace {

bool isOneOf(const QString &word, const char *german, const char *english)
{
    // The comparison is exact: case and spaces count, so "online" is not "Online", and an empty
    // word matches no state.
    return word == QLatin1StringView(german) || word == QLatin1StringView(english);
}

} // namespace

bool StateWords::isOnline(const QString &word)
{
    return isOneOf(word, "Online", "Online");
}

bool StateWords::isOnline(const Variant &state)
{
    const std::optional<QString> word = state.text();
    // A Variant that yields no text counts as not online.
    return word && isOnline(*word);
}

bool StateWords::isOffline(const QString &word)
{
    return isOneOf(word, "Offline", "Offline");
}

bool StateWords::isError(const QString &word)
{
    return isOneOf(word, "Fehler", "Error");
}

bool StateWords::isConfiguration(const QString &word)
{
    return isOneOf(word, "Konfiguration", "Configuration");
}

bool StateWords::isOk(const QString &word)
{
    return isOneOf(word, "OK", "OK");
}

bool StateWords::isWarning(const QString &word)
{
    return isOneOf(word, "Warnung", "Warning");
}

bool StateWords::isAlarm(const QString &word)
{
    return isOneOf(word, "Alarm", "Alarm");
}

bool StateWords::isNotInControl(const QString &word)
{
    return isOneOf(word, "Nicht im Regelbetrieb", "Not in control mode");
}

} // namespace desktop
