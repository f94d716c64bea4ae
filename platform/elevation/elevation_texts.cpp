/*
 * Maps a result code to a message for the user, looked up in the "Elevation" context; without a
 * loaded translation the German source text is returned.
 */
#include "platform/elevation/elevation_texts.h"

#include "platform/elevation/elevation.h"

#include <QCoreApplication>

namespace elevation {

QString errorText(quint32 code)
{
    switch (code) {
    case fileNotFound:
        return QCoreApplication::translate(
            "Elevation", "Das Programm für die Rechteerhöhung wurde nicht gefunden.");
    case accessDenied:
        return QCoreApplication::translate(
            "Elevation", "Zugriff verweigert: die Aufgabe braucht Administratorrechte.");
    case generalFailure:
        return QCoreApplication::translate("Elevation", "Die Aufgabe ist fehlgeschlagen.");
    case noTaskRoutine:
        return QCoreApplication::translate("Elevation",
                                           "Für diese Aufgabe ist keine Routine hinterlegt.");
    case cancelled:
        return QCoreApplication::translate("Elevation",
                                           "Der Vorgang wurde vom Benutzer abgebrochen.");
    // Takes every code without a text of its own, including ok, which would read "Fehler 0". The
    // number is put in after translation, so a translated text must keep the %1.
    default:
        return QCoreApplication::translate("Elevation", "Fehler %1").arg(code);
    }
}

} // namespace elevation
