#include "platform/elevation/elevation_texts.h"

#include "platform/elevation/elevation.h"

#include <QCoreApplication>

namespace elevation {

QString errorText(quint32 code)
{
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("Elevation", text);
    };
    switch (code) {
    case fileNotFound:
        return tr("Das Programm für die Rechteerhöhung wurde nicht gefunden.");
    case accessDenied:
        return tr("Zugriff verweigert: die Aufgabe braucht Administratorrechte.");
    case generalFailure:
        return tr("Die Aufgabe ist fehlgeschlagen.");
    case noTaskRoutine:
        return tr("Für diese Aufgabe ist keine Routine hinterlegt.");
    case cancelled:
        return tr("Der Vorgang wurde vom Benutzer abgebrochen.");
    default:
        return tr("Fehler %1").arg(code);
    }
}

} // namespace elevation
