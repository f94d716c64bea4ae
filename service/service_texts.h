/*
 * Looks up each text at the moment of the call, so the answer follows the translator installed
 * then and is the German source text without one. Nothing is cached: a caller that keeps a text
 * keeps the wording of the language at that time.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// The service's own texts: German built in, other languages from the translation files in
// "Language". State and summary words travel to the clients in the current language.
class ServiceTexts
{
    // Gives tr to a class that is no QObject. The name given here is the context of the lookup, so
    // changing it would lose the existing translations.
    Q_DECLARE_TR_FUNCTIONS(ServiceTexts)

public:
    static QString offline() { return tr("Offline"); }
    // Settings transfers compare a device's State with this word, so both must come from the same
    // language.
    static QString online() { return tr("Online"); }
    static QString error() { return tr("Fehler"); }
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
        // The number is filled in after the lookup, so a translation must keep the %1.
        return tr("Gerät ist nicht online! Veridane-ID: %1").arg(key);
    }
    static QString snapshotNotFound() { return tr("Konfigurationsdatensatz wurde nicht gefunden"); }
    static QString deviceBusy(int key)
    {
        return tr("Gerät ist beschäftigt! Veridane-ID: %1").arg(key);
    }
    static QString transferNotAvailable()
    {
        return tr("Die Konfigurationsübertragung ist in diesem Dienst nicht verfügbar");
    }
};
