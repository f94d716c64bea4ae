/*
 * Supplies the service's words and sentences, each looked up anew on every call. The functions
 * hold no state, so after a change of translation the next call returns the new wording, while
 * strings already handed out keep the old one. Functions with parameters translate the pattern
 * first and fill in the values afterwards.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// The service's own texts: German built in, other languages from the translation files in
// "Language". State and summary words travel to the clients in the current language.
class ServiceTexts
{
    // Gives this class, which is no QObject, its own tr() with the context "ServiceTexts".
    // Translations are found by context and German source text together, so changing either one
    // here loses the match until the translation files follow.
    Q_DECLARE_TR_FUNCTIONS(ServiceTexts)

public:
    static QString offline() { return tr("Offline"); }
    static QString online() { return tr("Online"); }
    static QString error() { return tr("Fehler"); }
    // This word, ok, warning, alarm and notRegulating are copied into DisplayWords when one is
    // built, so an instance kept across a language change goes on using the old words.
    static QString configuration() { return tr("Konfiguration"); }
    static QString ok() { return tr("OK"); }
    static QString warning() { return tr("Warnung"); }
    static QString alarm() { return tr("Alarm"); }
    static QString notRegulating() { return tr("Nicht im Regelbetrieb"); }
    static QString serviceStarted() { return tr("Vyk-Veridane-Visual Dienst wurde gestartet"); }
    static QString serviceStopped() { return tr("Vyk-Veridane-Visual Dienst wurde beendet"); }
    static QString eMail() { return tr("E-Mail"); }
    static QString sendFailed() { return tr("Senden Fehlgeschlagen"); }
    static QString configSending() { return tr("Konfig. senden"); }
    static QString configReceiving() { return tr("Konfig. empf."); }
    static QString deviceNotOnline(int key)
    {
        // The key is filled in after the lookup; a text that already held the number would match
        // no translation.
        return tr("Gerät ist nicht online! Veridane-ID: %1").arg(key);
    }
    static QString snapshotNotFound() { return tr("Konfigurationsdatensatz wurde nicht gefunden"); }
    static QString deviceBusy(int key)
    {
        return tr("Gerät ist beschäftigt! Veridane-ID: %1").arg(key);
    }
    static QString databaseUnavailable() { return tr("Die Datenbank ist nicht erreichbar"); }
    static QString severalDatabaseFiles(qsizetype count)
    {
        // The adjacent literals join into one source text, so the break may move freely, but the
        // joined wording is the lookup key. The count goes in through arg, not as tr's own plural
        // number, so a translation has one form for all counts.
        return tr("Im Programmordner liegen %1 Datenbankdateien und keine heißt Veridane.FDB. "
                  "Der Dienst arbeitet ohne Datenbank und überwacht keine Geräte.")
            .arg(count);
    }
    static QString settingsDownloaded()
    {
        return tr("Die Einstellungen wurden erfolgreich zum PC übertragen!");
    }
    static QString settingsSizeMismatch(const QString &firmware)
    {
        return tr("Empfangene Anzahl der Daten stimmen nicht mit der Struktur für die Firmware %1 "
                  "überein!")
            .arg(firmware);
    }
    static QString settingsNotStored(int key)
    {
        return tr("Die Einstellungen konnten nicht gespeichert werden! Veridane-ID: %1").arg(key);
    }
    static QString checksumWrong()
    {
        return tr("Checksumme ist nicht OK. Die Daten wurden nicht korrekt übertragen!");
    }
    static QString checksumRight()
    {
        return tr("Checksumme ist gültig. Die Daten wurden erfolgreich übertragen!");
    }
    static QString uploadFailed(int key)
    {
        return tr("Fehler beim Upload! Veridane-ID: %1").arg(key);
    }
    static QString downloadFailed(int key)
    {
        return tr("Fehler beim Download! Veridane-ID: %1").arg(key);
    }
    static QString snapshotDoesNotFit(int key)
    {
        return tr("Die Einstellungen passen nicht zur Firmware des Geräts! Veridane-ID: %1")
            .arg(key);
    }
    static QString noSettingsTransfer(int key)
    {
        return tr("Dieses Gerät hat keine übertragbaren Einstellungen! Veridane-ID: %1").arg(key);
    }

    // Device event mails. The placeholders are numbered, so a translation may put them in the
    // order its sentence needs.
    static QString alarmMailSubject() { return tr("Alarm Vyk-Veridane-Visual"); }
    static QString warningMailSubject() { return tr("Warnung Vyk-Veridane-Visual"); }
    static QString deviceOfflineMailText(const QString &name)
    {
        return tr("Veridane %1 ist Offline").arg(name);
    }
    static QString deviceOnlineMailText(const QString &name)
    {
        return tr("Veridane %1 ist Online").arg(name);
    }
    static QString sensorUnitOnlineMailText(const QString &name)
    {
        // Differs from the controllers' text in its product word. Nothing here knows the kind of
        // device, so the caller has to choose the matching function.
        return tr("Corvik %1 ist Online").arg(name);
    }
    static QString sensorUnitOfflineMailText(const QString &name)
    {
        return tr("Corvik %1 ist Offline").arg(name);
    }
    static QString configurationMailText(const QString &name)
    {
        // The ten minutes are plain words: no time is measured or passed in here, so a different
        // waiting time needs a different text and new translations.
        return tr("Veridane %1 ist schon länger wie 10 Minuten im Konfigurationsmodus").arg(name);
    }
    // now, input name, value, unit, "über"/"unter", limit, "gestiegen"/"gesunken".
    static QString limitMailText(bool warning, const QString &now, const QString &name,
                                 const QString &value, const QString &units, bool above,
                                 const QString &limit)
    {
        // Alarm and warning are two complete sentences rather than one with an exchanged word.
        // Each tr call needs its literal in place, so that Qt's tools can collect it for
        // translation.
        const QString text =
            warning ? tr("WARNUNG Vyk-Veridane-Visual: Datum/Zeit: %1. Aktueller Wert von %2 %3 "
                         "%4. Der Wert ist %5 die Marke von %6 %7!")
                    : tr("ALARM Vyk-Veridane-Visual: Datum/Zeit: %1. Aktueller Wert von %2 %3 "
                         "%4. Der Wert ist %5 die Marke von %6 %7!");
        // One call with all the arguments replaces the placeholders in a single pass, so an input
        // name that itself contains "%1" stays as it is; chained calls would fill it. `above`
        // chooses both %5 and %7, which keeps the pair consistent: a value of 0.9 over a limit of
        // 0.8 reads "über die Marke von 0.8 gestiegen".
        return text.arg(now, name, value, units, above ? tr("über") : tr("unter"), limit,
                        above ? tr("gestiegen") : tr("gesunken"));
    }
    static QString normalisedMailText(const QString &now, const QString &name, const QString &value,
                                      const QString &units)
    {
        // Takes no warning flag: the return to normal reads the same after a warning as after an
        // alarm.
        return tr("Vyk-Veridane-Visual: Datum/Zeit: %1. Aktueller Wert von %2 %3 %4. Der Wert hat "
                  "sich wieder normalisiert!")
            .arg(now, name, value, units);
    }
    static QString hardwareMailText(const QString &now, const QString &name, const QString &value,
                                    const QString &units)
    {
        // Carries no limit and no direction, and has only the alarm wording.
        return tr("ALARM Veridane-Hardware: Datum/Zeit: %1. Aktueller Wert von %2 %3 %4.")
            .arg(now, name, value, units);
    }
};
