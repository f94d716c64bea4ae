/*
 * Builds each text anew through tr() when it is called, so a translator installed later counts
 * from the next call on. Without a matching translation the German source text itself is returned.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// The action words of a history download, sent to the clients in the service's language.
class HistoryTexts
{
    // Gives the class a static tr() without making it a QObject. The translations are looked up
    // under this class name, so renaming the class loses them until the translation files follow.
    Q_DECLARE_TR_FUNCTIONS(HistoryTexts)

public:
    static QString start() { return tr("Start"); }
    static QString receiving() { return tr("Empfangen"); }
    static QString error() { return tr("Fehler"); }
    static QString extracting() { return tr("Extrahieren"); }
    static QString importing() { return tr("Importieren"); }
    static QString finished() { return tr("Fertig"); }
    static QString downloadFailed(int key)
    {
        return tr("Fehler beim Download! Veridane-ID: %1").arg(key);
    }
    static QString fileNotWritten(const QString &file, int key)
    {
        return tr("Die Datei %1 konnte nicht geschrieben werden! Veridane-ID: %2")
            .arg(file)
            .arg(key);
    }
    static QString invalidFileName(const QString &name, int key)
    {
        return tr("Ungültiger Dateiname: %1! Veridane-ID: %2").arg(name).arg(key);
    }
};
