#pragma once

#include <QCoreApplication>
#include <QString>

namespace desktop {

// The main window's own texts around the device list and its commands: German built in, English
// from the desktop's translation file (context "DeviceTexts").
class DeviceTexts
{
    Q_DECLARE_TR_FUNCTIONS(DeviceTexts)

public:
    // Caption of the first entry of the clear and download menus.
    static QString allDevices() { return tr("Alle Geräte"); }

    // Captions of the three device-command menus.
    static QString clearMemoryMenu() { return tr("&Speicher Löschen"); }
    static QString downloadDataMenu() { return tr("&Download Messdaten starten"); }
    static QString downloadToFileMenu() { return tr("Download Messdaten in Excel-Datei"); }

    // Confirmations before a memory is cleared; the device caption comes without "&".
    static QString clearAllMemoriesQuestion()
    {
        return tr("Möchten sie wirklich auf allen Geräten den internen Speicher löschen? Diese "
                  "Funktion steht ihnen erst ab der Industrial-Firmware Version 28 zu Verfügung!");
    }
    static QString clearMemoryQuestion(const QString &deviceCaption)
    {
        return tr("Möchten sie wirklich den Speicher im Gerät %1 löschen? Diese Funktion steht "
                  "ihnen erst ab der Industrial-Firmware Version 28 zu Verfügung!")
            .arg(deviceCaption);
    }

    // Warnings when a command cannot reach the service.
    static QString clearMemoryServiceDown()
    {
        return tr("Eventuell läuft der Vyk-Veridane Windows-Dienst nicht, der Speicher kann nicht "
                  "gelöscht werden!");
    }
    static QString downloadServiceDown()
    {
        return tr("Eventuell läuft der Vyk-Veridane Windows-Dienst nicht, die Daten können nicht "
                  "heruntergeladen werden!");
    }
    // A file name that would break the message it travels in.
    static QString fileNameRefused(const QString &fileName)
    {
        return tr("Der Dateiname \"%1\" darf weder \";\" noch \",\" enthalten!").arg(fileName);
    }

    // Save dialog of a download to a spreadsheet file.
    static QString saveDialogTitle() { return tr("Daten sichern..."); }
    static QString spreadsheetFilter() { return tr("Excel-Dateien (*.xlsx)"); }
};

} // namespace desktop
