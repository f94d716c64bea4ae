<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="de_DE">
<context>
    <name>DeviceTexts</name>
    <message>
        <source>Alle Geräte</source>
        <translation>All devices</translation>
    </message>
    <message>
        <source>&amp;Speicher Löschen</source>
        <translation>&amp;Clear memory</translation>
    </message>
    <message>
        <source>&amp;Download Messdaten starten</source>
        <translation>&amp;Start measurement download</translation>
    </message>
    <message>
        <source>Download Messdaten in Excel-Datei</source>
        <translation>Download measurements into an Excel file</translation>
    </message>
    <message>
        <source>Möchten sie wirklich auf allen Geräten den internen Speicher löschen? Diese Funktion steht ihnen erst ab der Industrial-Firmware Version 28 zu Verfügung!</source>
        <translation>Do you really want to clear the internal memory of all devices? This function is available from Industrial firmware version 28 on!</translation>
    </message>
    <message>
        <source>Möchten sie wirklich den Speicher im Gerät %1 löschen? Diese Funktion steht ihnen erst ab der Industrial-Firmware Version 28 zu Verfügung!</source>
        <translation>Do you really want to clear the memory of the device %1? This function is available from Industrial firmware version 28 on!</translation>
    </message>
    <message>
        <source>Eventuell läuft der Vyk-Veridane Windows-Dienst nicht, der Speicher kann nicht gelöscht werden!</source>
        <translation>The Vyk-Veridane service may not be running; the memory cannot be cleared!</translation>
    </message>
    <message>
        <source>Eventuell läuft der Vyk-Veridane Windows-Dienst nicht, die Daten können nicht heruntergeladen werden!</source>
        <translation>The Vyk-Veridane service may not be running; the data cannot be downloaded!</translation>
    </message>
    <message>
        <source>Der Dateiname &quot;%1&quot; darf weder &quot;;&quot; noch &quot;,&quot; enthalten!</source>
        <translation>The file name &quot;%1&quot; must contain neither &quot;;&quot; nor &quot;,&quot;!</translation>
    </message>
    <message>
        <source>Daten sichern...</source>
        <translation>Save data...</translation>
    </message>
    <message>
        <source>Excel-Dateien (*.xlsx)</source>
        <translation>Excel files (*.xlsx)</translation>
    </message>
</context>
<context>
    <name>DialogTexts</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Ja</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Nein</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Warnung</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>Elevation</name>
    <message>
        <source>Das Programm für die Rechteerhöhung wurde nicht gefunden.</source>
        <translation>The program for elevated rights was not found.</translation>
    </message>
    <message>
        <source>Zugriff verweigert: die Aufgabe braucht Administratorrechte.</source>
        <translation>Access denied: the task needs administrator rights.</translation>
    </message>
    <message>
        <source>Die Aufgabe ist fehlgeschlagen.</source>
        <translation>The task failed.</translation>
    </message>
    <message>
        <source>Für diese Aufgabe ist keine Routine hinterlegt.</source>
        <translation>There is no routine for this task.</translation>
    </message>
    <message>
        <source>Der Vorgang wurde vom Benutzer abgebrochen.</source>
        <translation>The operation was cancelled by the user.</translation>
    </message>
    <message>
        <source>Fehler %1</source>
        <translation>Error %1</translation>
    </message>
</context>
<context>
    <name>GridTexts</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Alarm / Warnung</source>
        <translation>Alarm / Warning</translation>
    </message>
    <message>
        <source>FW_Version</source>
        <translation>FW_Version</translation>
    </message>
    <message>
        <source>Firmware-Version</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Datum / Zeit</source>
        <translation>Date / time</translation>
    </message>
    <message>
        <source>Speicherbelegung</source>
        <translation>Memory used</translation>
    </message>
    <message>
        <source>Aktion</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Zeile</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Wert</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Masseinheit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Alarm %1</source>
        <translation>Alarm %1</translation>
    </message>
    <message>
        <source>Warnung %1</source>
        <translation>Warning %1</translation>
    </message>
    <message>
        <source>Eingang %1</source>
        <translation>Input %1</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Kartenansicht</source>
        <translation>Card view</translation>
    </message>
    <message>
        <source>Listenansicht</source>
        <translation>List view</translation>
    </message>
</context>
<context>
    <name>StateWords</name>
    <message>
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>desktop::MessageDispatcher</name>
    <message>
        <source>Die Datei %1 konnte nicht mit Excelt geöffnet werden!</source>
        <translation>The file %1 could not be opened with Excel!</translation>
    </message>
</context>
<context>
    <name>desktop::TLinkStatusPanel</name>
    <message>
        <source>Win-Dienst</source>
        <translation>Service</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgChooseDatabase</name>
    <message>
        <source>Datenbank auswählen</source>
        <translation>Choose database</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Abbruch</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Bitte wählen sie eine Datenbank aus!</source>
        <translation>Please choose a database!</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgStarting</name>
    <message>
        <source>Vyk-Veridane-Visual startet...</source>
        <translation>Vyk-Veridane-Visual is starting...</translation>
    </message>
</context>
<context>
    <name>desktop::TfrmMain</name>
    <message>
        <source>Vyk-VeriDane-Visual</source>
        <translation>Vyk-VeriDane-Visual</translation>
    </message>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Englisch</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Debug-Messages</source>
        <translation>Debug messages</translation>
    </message>
    <message>
        <source>Aufzeichnung aktivieren</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Lösche Aufzeichnung</source>
        <translation>Clear recording</translation>
    </message>
    <message>
        <source>Speichere Aufzeichnung</source>
        <translation>Save recording</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Das Programm wurde nicht mit der aktuellen Version der Datebank %1 getestet. Bitte aktualisieren sie das Veridane-Programm!</source>
        <translation>The program was not tested with the current version of the database %1. Please update the Veridane program!</translation>
    </message>
    <message>
        <source>Die Datenbank %1 konnte nicht aktualisiert werden!</source>
        <translation>The database %1 could not be updated!</translation>
    </message>
    <message>
        <source>Die Datenbank %1 wird nun aktualisiert.</source>
        <translation>The database %1 will now be updated.</translation>
    </message>
    <message>
        <source>Die Datenbank %1 wurde erfolgreich aktualisiert. Bitte starten sie das Veridane-Programm neu!</source>
        <translation>The database %1 was updated successfully. Please start the Veridane program again!</translation>
    </message>
    <message>
        <source>Der Updatescript von Version %1 zur Version %2 wurde nicht fehlerfrei ausgeführt!</source>
        <translation>The update script from version %1 to version %2 did not run without errors!</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst wurde nicht beendet! Deshalb kann Datenbankstruktur nicht aktualisiert werden! Das Programm wird beendet</source>
        <translation>The Veridane service was not stopped! Therefore the database structure cannot be updated! The program ends</translation>
    </message>
    <message>
        <source>Sichere DebugMessages...</source>
        <translation>Save debug messages...</translation>
    </message>
    <message>
        <source>Debug-Messages (*.txt)</source>
        <translation>Debug messages (*.txt)</translation>
    </message>
</context>
</TS>
