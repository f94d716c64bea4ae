<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="de_DE">
<context>
    <name>HistoryTexts</name>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Empfangen</source>
        <translation>Receiving</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Extrahieren</source>
        <translation>Extracting</translation>
    </message>
    <message>
        <source>Importieren</source>
        <translation>Importing</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Fehler beim Download! Veridane-ID: %1</source>
        <translation>Download failed! Veridane ID: %1</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht geschrieben werden! Veridane-ID: %2</source>
        <translation>The file %1 could not be written! Veridane ID: %2</translation>
    </message>
    <message>
        <source>Ungültiger Dateiname: %1! Veridane-ID: %2</source>
        <translation>Invalid file name: %1! Veridane ID: %2</translation>
    </message>
</context>
<context>
    <name>MailTexts</name>
    <message>
        <source>Veridane Messwerte</source>
        <translation>Veridane readings</translation>
    </message>
</context>
<context>
    <name>ServiceTexts</name>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Konfiguration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Warnung</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Nicht im Regelbetrieb</source>
        <translation>Not in control mode</translation>
    </message>
    <message>
        <source>Vyk-Veridane-Visual Dienst wurde gestartet</source>
        <translation>Vyk-Veridane-Visual service was started</translation>
    </message>
    <message>
        <source>Vyk-Veridane-Visual Dienst wurde beendet</source>
        <translation>Vyk-Veridane-Visual service was stopped</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Senden Fehlgeschlagen</source>
        <translation>Sending failed</translation>
    </message>
    <message>
        <source>Konfig. senden</source>
        <translation>Send config.</translation>
    </message>
    <message>
        <source>Konfig. empf.</source>
        <translation>Receive config.</translation>
    </message>
    <message>
        <source>Gerät ist nicht online! Veridane-ID: %1</source>
        <translation>Device is not online! Veridane ID: %1</translation>
    </message>
    <message>
        <source>Konfigurationsdatensatz wurde nicht gefunden</source>
        <translation>Configuration record was not found</translation>
    </message>
    <message>
        <source>Die Datenbank ist nicht erreichbar</source>
        <translation>The database cannot be reached</translation>
    </message>
    <message>
        <source>Im Programmordner liegen %1 Datenbankdateien und keine heißt Veridane.FDB. Der Dienst arbeitet ohne Datenbank und überwacht keine Geräte.</source>
        <translation>%1 database files lie in the program folder and none is named Veridane.FDB. The service works without a database and monitors no devices.</translation>
    </message>
    <message>
        <source>Gerät ist beschäftigt! Veridane-ID: %1</source>
        <translation>Device is busy! Veridane ID: %1</translation>
    </message>
    <message>
        <source>Die Einstellungen wurden erfolgreich zum PC übertragen!</source>
        <translation>The settings were transferred to the PC successfully!</translation>
    </message>
    <message>
        <source>Empfangene Anzahl der Daten stimmen nicht mit der Struktur für die Firmware %1 überein!</source>
        <translation>The amount of data received does not match the structure for the firmware %1!</translation>
    </message>
    <message>
        <source>Die Einstellungen konnten nicht gespeichert werden! Veridane-ID: %1</source>
        <translation>The settings could not be stored! Veridane-ID: %1</translation>
    </message>
    <message>
        <source>Checksumme ist nicht OK. Die Daten wurden nicht korrekt übertragen!</source>
        <translation>The checksum is not OK. The data were not transferred correctly!</translation>
    </message>
    <message>
        <source>Checksumme ist gültig. Die Daten wurden erfolgreich übertragen!</source>
        <translation>The checksum is valid. The data were transferred successfully!</translation>
    </message>
    <message>
        <source>Fehler beim Upload! Veridane-ID: %1</source>
        <translation>Upload failed! Veridane-ID: %1</translation>
    </message>
    <message>
        <source>Fehler beim Download! Veridane-ID: %1</source>
        <translation>Download failed! Veridane-ID: %1</translation>
    </message>
    <message>
        <source>Die Einstellungen passen nicht zur Firmware des Geräts! Veridane-ID: %1</source>
        <translation>The settings do not fit the device&apos;s firmware! Veridane-ID: %1</translation>
    </message>
    <message>
        <source>Dieses Gerät hat keine übertragbaren Einstellungen! Veridane-ID: %1</source>
        <translation>This device has no transferable settings! Veridane-ID: %1</translation>
    </message>
    <message>
        <source>Alarm Vyk-Veridane-Visual</source>
        <translation>Alarm Vyk-Veridane-Visual</translation>
    </message>
    <message>
        <source>Warnung Vyk-Veridane-Visual</source>
        <translation>Warning Vyk-Veridane-Visual</translation>
    </message>
    <message>
        <source>Veridane %1 ist Offline</source>
        <translation>Veridane %1 is offline</translation>
    </message>
    <message>
        <source>Veridane %1 ist Online</source>
        <translation>Veridane %1 is online</translation>
    </message>
    <message>
        <source>Corvik %1 ist Online</source>
        <translation>Corvik %1 is online</translation>
    </message>
    <message>
        <source>Corvik %1 ist Offline</source>
        <translation>Corvik %1 is offline</translation>
    </message>
    <message>
        <source>Veridane %1 ist schon länger wie 10 Minuten im Konfigurationsmodus</source>
        <translation>Veridane %1 has been in configuration mode for more than 10 minutes</translation>
    </message>
    <message>
        <source>WARNUNG Vyk-Veridane-Visual: Datum/Zeit: %1. Aktueller Wert von %2 %3 %4. Der Wert ist %5 die Marke von %6 %7!</source>
        <translation>WARNING Vyk-Veridane-Visual: Date/Time: %1. Current value of %2 %3 %4. The value has %7 %5 the mark of %6!</translation>
    </message>
    <message>
        <source>ALARM Vyk-Veridane-Visual: Datum/Zeit: %1. Aktueller Wert von %2 %3 %4. Der Wert ist %5 die Marke von %6 %7!</source>
        <translation>ALARM Vyk-Veridane-Visual: Date/Time: %1. Current value of %2 %3 %4. The value has %7 %5 the mark of %6!</translation>
    </message>
    <message>
        <source>über</source>
        <translation>above</translation>
    </message>
    <message>
        <source>unter</source>
        <translation>below</translation>
    </message>
    <message>
        <source>gestiegen</source>
        <translation>risen</translation>
    </message>
    <message>
        <source>gesunken</source>
        <translation>fallen</translation>
    </message>
    <message>
        <source>Vyk-Veridane-Visual: Datum/Zeit: %1. Aktueller Wert von %2 %3 %4. Der Wert hat sich wieder normalisiert!</source>
        <translation>Vyk-Veridane-Visual: Date/Time: %1. Current value of %2 %3 %4. The value is back to normal!</translation>
    </message>
    <message>
        <source>ALARM Veridane-Hardware: Datum/Zeit: %1. Aktueller Wert von %2 %3 %4.</source>
        <translation>ALARM Veridane hardware: Date/Time: %1. Current value of %2 %3 %4.</translation>
    </message>
</context>
</TS>
