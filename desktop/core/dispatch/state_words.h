#pragma once

#include "shared/variant.h"

#include <QCoreApplication>
#include <QString>

// The state and summary words of a device. The service sends them in its current language,
// which may differ from the desktop's for a moment after a language switch, so a word is
// recognised in German and in English; the desktop sets them in its own current language.
namespace desktop {

class StateWords
{
    Q_DECLARE_TR_FUNCTIONS(StateWords)

public:
    static QString online() { return tr("Online"); }
    static QString offline() { return tr("Offline"); }
    static QString error() { return tr("Fehler"); }
    static QString ok() { return tr("OK"); }

    static bool isOnline(const QString &word);
    static bool isOnline(const Variant &state);
    static bool isOffline(const QString &word);
    static bool isError(const QString &word);
    static bool isConfiguration(const QString &word);
    static bool isOk(const QString &word);
    static bool isWarning(const QString &word);
    static bool isAlarm(const QString &word);
    static bool isNotInControl(const QString &word);
};

} // namespace desktop
