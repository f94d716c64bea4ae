<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="de_DE">
<context>
    <name>Charts</name>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>oberer Alarm (Software)</source>
        <translation>upper alarm (software)</translation>
    </message>
    <message>
        <source>unterer Alarm (Software)</source>
        <translation>lower alarm (software)</translation>
    </message>
    <message>
        <source>obere Warnung (Software)</source>
        <translation>upper warning (software)</translation>
    </message>
    <message>
        <source>untere Warnung (Software)</source>
        <translation>lower warning (software)</translation>
    </message>
    <message>
        <source>Alarm Sensor (Hardware)</source>
        <translation>sensor alarm (hardware)</translation>
    </message>
    <message>
        <source>Regelung nach oben (+) (Hardware)</source>
        <translation>control upwards (+) (hardware)</translation>
    </message>
    <message>
        <source>Regelung nach unten (-) (Hardware)</source>
        <translation>control downwards (-) (hardware)</translation>
    </message>
    <message>
        <source>48 h</source>
        <translation>48 h</translation>
    </message>
    <message>
        <source>24 h</source>
        <translation>24 h</translation>
    </message>
    <message>
        <source>12 h</source>
        <translation>12 h</translation>
    </message>
    <message>
        <source>6 h</source>
        <translation>6 h</translation>
    </message>
    <message>
        <source>3 h</source>
        <translation>3 h</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>30 Min.</source>
        <translation>30 min</translation>
    </message>
    <message>
        <source>15 Min.</source>
        <translation>15 min</translation>
    </message>
</context>
<context>
    <name>DatabaseUpkeep</name>
    <message>
        <source>Fertig</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>Das Backup %1 wurde erfolgreich erstellt.</source>
        <translation>The backup %1 was created successfully.</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst wurde nicht beendet! Deshalb kann die Datenbank nicht wiederhergestellt werden!</source>
        <translation>The Veridane service has not stopped! The database therefore cannot be restored!</translation>
    </message>
    <message>
        <source>Die Datenbank (Backup: %1) wurde erfolgreich wiederhergestellt. Sie müssen das Programm neustarten!</source>
        <translation>The database (backup: %1) was restored successfully. You must restart the program!</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst wurde wieder gestartet.</source>
        <translation>The Veridane service was started again.</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst konnte nicht wieder gestartet werden: %1</source>
        <translation>The Veridane service could not be started again: %1</translation>
    </message>
</context>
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
    <name>EditorTexts</name>
    <message>
        <source>Einstellungen vom %1</source>
        <translation>Settings of %1</translation>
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
    <name>SettingsEditor</name>
    <message>
        <source>Unbekannte Firmware! Die Daten können nicht angezeigt oder bearbeitet werden!</source>
        <translation>Unknown firmware! The data cannot be shown or edited!</translation>
    </message>
    <message>
        <source>Die Daten dieses Datensatzes passen nicht zur Firmware %1 und können nicht zum Gerät hochgeladen werden!</source>
        <translation>The data of this record do not match the firmware %1 and cannot be uploaded to the device!</translation>
    </message>
    <message>
        <source>Vorgang</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Regelart</source>
        <translation>Control mode</translation>
    </message>
    <message>
        <source>Anwendungsort</source>
        <translation>Place of use</translation>
    </message>
    <message>
        <source>Alarm nach</source>
        <translation>Alarm after</translation>
    </message>
    <message>
        <source>Sommer Tag</source>
        <translation>Summer day</translation>
    </message>
    <message>
        <source>Sommer Nacht</source>
        <translation>Summer night</translation>
    </message>
    <message>
        <source>Winter Tag</source>
        <translation>Winter day</translation>
    </message>
    <message>
        <source>Winter Nacht</source>
        <translation>Winter night</translation>
    </message>
    <message>
        <source>Hysterese</source>
        <translation>Hysteresis</translation>
    </message>
    <message>
        <source>oberer Alarm</source>
        <translation>upper alarm</translation>
    </message>
    <message>
        <source>unterer Alarm</source>
        <translation>lower alarm</translation>
    </message>
    <message>
        <source>Sensor max.</source>
        <translation>Sensor max.</translation>
    </message>
    <message>
        <source>Dose</source>
        <translation>Socket</translation>
    </message>
    <message>
        <source>Ein [%]</source>
        <translation>On [%]</translation>
    </message>
    <message>
        <source>Aus [%]</source>
        <translation>Off [%]</translation>
    </message>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>pH senken</source>
        <translation>Lower pH</translation>
    </message>
    <message>
        <source>pH erhöhen</source>
        <translation>Raise pH</translation>
    </message>
    <message>
        <source>Aquarium</source>
        <translation>Aquarium</translation>
    </message>
    <message>
        <source>Teich</source>
        <translation>Pond</translation>
    </message>
    <message>
        <source>pH am Tag</source>
        <translation>pH by day</translation>
    </message>
    <message>
        <source>pH am Nacht</source>
        <translation>pH at night</translation>
    </message>
    <message>
        <source>Kühlen</source>
        <translation>Cool</translation>
    </message>
    <message>
        <source>Heizen</source>
        <translation>Heat</translation>
    </message>
    <message>
        <source>Sommer Tag [%s]</source>
        <translation>Summer day [%s]</translation>
    </message>
    <message>
        <source>Sommer Nacht [%s]</source>
        <translation>Summer night [%s]</translation>
    </message>
    <message>
        <source>Winter Tag [%s]</source>
        <translation>Winter day [%s]</translation>
    </message>
    <message>
        <source>Winter Nacht [%s]</source>
        <translation>Winter night [%s]</translation>
    </message>
    <message>
        <source>Hysterese [%s]</source>
        <translation>Hysteresis [%s]</translation>
    </message>
    <message>
        <source>oberer Alarm [%s]</source>
        <translation>upper alarm [%s]</translation>
    </message>
    <message>
        <source>unterer Alarm [%s]</source>
        <translation>lower alarm [%s]</translation>
    </message>
    <message>
        <source>Redox senken</source>
        <translation>Lower redox</translation>
    </message>
    <message>
        <source>Redox erhöhen</source>
        <translation>Raise redox</translation>
    </message>
    <message>
        <source>Redox [%s]</source>
        <translation>Redox [%s]</translation>
    </message>
    <message>
        <source>Leitwert erhöhen</source>
        <translation>Raise conductivity</translation>
    </message>
    <message>
        <source>Leitwert senken</source>
        <translation>Lower conductivity</translation>
    </message>
    <message>
        <source>Wert [%s]</source>
        <translation>Value [%s]</translation>
    </message>
    <message>
        <source>O2 senken</source>
        <translation>Lower O2</translation>
    </message>
    <message>
        <source>O2 erhöhen</source>
        <translation>Raise O2</translation>
    </message>
    <message>
        <source>Regeleinheit</source>
        <translation>Control unit</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>mg/l</source>
        <translation>mg/l</translation>
    </message>
    <message>
        <source>O2 am Tag [%s]</source>
        <translation>O2 by day [%s]</translation>
    </message>
    <message>
        <source>O2 bei Nacht [%s]</source>
        <translation>O2 at night [%s]</translation>
    </message>
    <message>
        <source>ablassen</source>
        <translation>drain</translation>
    </message>
    <message>
        <source>nachfüllen</source>
        <translation>top up</translation>
    </message>
    <message>
        <source>Druck erhöhen</source>
        <translation>Raise pressure</translation>
    </message>
    <message>
        <source>Druck senken</source>
        <translation>Lower pressure</translation>
    </message>
    <message>
        <source>Druck [%s]</source>
        <translation>Pressure [%s]</translation>
    </message>
    <message>
        <source>%1 Sekunden</source>
        <translation>%1 seconds</translation>
    </message>
    <message>
        <source>Programmierstufe</source>
        <translation>Programming level</translation>
    </message>
    <message>
        <source>Akustischer Alarm</source>
        <translation>Audible alarm</translation>
    </message>
    <message>
        <source>internes Display</source>
        <translation>internal display</translation>
    </message>
    <message>
        <source>externes Display</source>
        <translation>external display</translation>
    </message>
    <message>
        <source>Leitwert</source>
        <translation>Conductivity</translation>
    </message>
    <message>
        <source>Sauerstoff</source>
        <translation>Oxygen</translation>
    </message>
    <message>
        <source>Redox</source>
        <translation>Redox</translation>
    </message>
    <message>
        <source>Temperatur</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>Speicherintervall</source>
        <translation>Storage interval</translation>
    </message>
    <message>
        <source>Breitengrad</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>Längengrad</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Zeitzone</source>
        <translation>Time zone</translation>
    </message>
    <message>
        <source>Datum / Zeit im Gerät</source>
        <translation>Date / time in the device</translation>
    </message>
    <message>
        <source>Futterpause an</source>
        <translation>Feeding pause on</translation>
    </message>
    <message>
        <source>Pausendauer</source>
        <translation>Pause length</translation>
    </message>
    <message>
        <source>Futterpause aus</source>
        <translation>Feeding pause off</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Dosentyp</source>
        <translation>Socket type</translation>
    </message>
    <message>
        <source>Regeltyp</source>
        <translation>Control type</translation>
    </message>
    <message>
        <source>Akt. Wert [%]</source>
        <translation>Current value [%]</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Nicht ausgewählt</source>
        <translation>Not chosen</translation>
    </message>
    <message>
        <source>Ungültiger Wert in %1, Zeile %2, Spalte %3.</source>
        <translation>Invalid value in %1, row %2, column %3.</translation>
    </message>
    <message>
        <source>Die Datei kann nicht importiert werden: %1</source>
        <translation>The file cannot be imported: %1</translation>
    </message>
    <message>
        <source>sie ist größer als 1 MB.</source>
        <translation>it is larger than 1 MB.</translation>
    </message>
    <message>
        <source>sie enthält eine DTD.</source>
        <translation>it contains a DTD.</translation>
    </message>
    <message>
        <source>das Feld %1 fehlt.</source>
        <translation>the field %1 is missing.</translation>
    </message>
    <message>
        <source>Firmwaretyp oder -version ist keine Zahl.</source>
        <translation>the firmware type or version is not a number.</translation>
    </message>
    <message>
        <source>der Firmwaretext ist länger als 30 Zeichen.</source>
        <translation>the firmware text is longer than 30 characters.</translation>
    </message>
    <message>
        <source>die Daten sind kein Hex-Text.</source>
        <translation>the data are not hex text.</translation>
    </message>
    <message>
        <source>Bemerkung: %1</source>
        <translation>Remark: %1</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>vom Gerät gelesen: %1</source>
        <translation>read from the device: %1</translation>
    </message>
    <message>
        <source>Firmwareversion: %1</source>
        <translation>Firmware version: %1</translation>
    </message>
    <message>
        <source>Bemerkungen: %1</source>
        <translation>Remarks: %1</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Sensor %1: %2</source>
        <translation>Sensor %1: %2</translation>
    </message>
    <message>
        <source>Strömungssimulation</source>
        <translation>Current simulation</translation>
    </message>
    <message>
        <source>Tag / Nacht Simulation</source>
        <translation>Day / night simulation</translation>
    </message>
    <message>
        <source>Mondphase</source>
        <translation>Moon phase</translation>
    </message>
    <message>
        <source>Futterpause</source>
        <translation>Feeding pause</translation>
    </message>
    <message>
        <source>Futterpause Steckdosen</source>
        <translation>Feeding pause sockets</translation>
    </message>
    <message>
        <source>Lichtfunktion</source>
        <translation>Light function</translation>
    </message>
    <message>
        <source>Zeitschaltuhr</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>Intervall</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>Steckdosen</source>
        <translation>Sockets</translation>
    </message>
    <message>
        <source>Dauer Ebbe / Flut</source>
        <translation>Ebb / flood length</translation>
    </message>
    <message>
        <source>Zufallsvariation</source>
        <translation>Random variation</translation>
    </message>
    <message>
        <source>Steckdose Ebbe</source>
        <translation>Ebb socket</translation>
    </message>
    <message>
        <source>Wellendauer</source>
        <translation>Wave length</translation>
    </message>
    <message>
        <source>Nachtabsenkung [%]</source>
        <translation>Night reduction [%]</translation>
    </message>
    <message>
        <source>Steckdose Flut</source>
        <translation>Flood socket</translation>
    </message>
    <message>
        <source>Simulationsart</source>
        <translation>Simulation mode</translation>
    </message>
    <message>
        <source>Sonnenaufgang_Start</source>
        <translation>Sunrise start</translation>
    </message>
    <message>
        <source>Sonnenaufgang_Ende</source>
        <translation>Sunrise end</translation>
    </message>
    <message>
        <source>Sonnenuntergang_Start</source>
        <translation>Sunset start</translation>
    </message>
    <message>
        <source>Sonnenuntergang_Ende</source>
        <translation>Sunset end</translation>
    </message>
    <message>
        <source>Helligkeit</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Mondaufgang</source>
        <translation>Moonrise</translation>
    </message>
    <message>
        <source>Monduntergang</source>
        <translation>Moonset</translation>
    </message>
    <message>
        <source>Wochentag</source>
        <translation>Weekday</translation>
    </message>
    <message>
        <source>Beginn</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>End</translation>
    </message>
    <message>
        <source>wie lange an</source>
        <translation>how long on</translation>
    </message>
    <message>
        <source>wie lange aus</source>
        <translation>how long off</translation>
    </message>
    <message>
        <source>Zufallsvariation an</source>
        <translation>Random variation on</translation>
    </message>
    <message>
        <source>Zufallsvariation aus</source>
        <translation>Random variation off</translation>
    </message>
    <message>
        <source>VorgangKopf</source>
        <translation>Step header</translation>
    </message>
    <message>
        <source>Zeitpunkt</source>
        <translation>Point in time</translation>
    </message>
    <message>
        <source>Startzeit</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>Ein</source>
        <translation>On</translation>
    </message>
    <message>
        <source>pH</source>
        <translation>pH</translation>
    </message>
    <message>
        <source>Leitwert für Salzwasser</source>
        <translation>Conductivity for salt water</translation>
    </message>
    <message>
        <source>Leitwert für Süsswasser</source>
        <translation>Conductivity for fresh water</translation>
    </message>
    <message>
        <source>Pegel</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Druck</source>
        <translation>Pressure</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Experte</source>
        <translation>Expert</translation>
    </message>
    <message>
        <source>Siemens</source>
        <translation>Siemens</translation>
    </message>
    <message>
        <source>Salinität</source>
        <translation>Salinity</translation>
    </message>
    <message>
        <source>Dichte</source>
        <translation>Density</translation>
    </message>
    <message>
        <source>% Sätigung</source>
        <translation>% saturation</translation>
    </message>
    <message>
        <source>mg/Liter</source>
        <translation>mg/litre</translation>
    </message>
    <message>
        <source>mV</source>
        <translation>mV</translation>
    </message>
    <message>
        <source>RH-Wert</source>
        <translation>rH value</translation>
    </message>
    <message>
        <source>° Celsius</source>
        <translation>° Celsius</translation>
    </message>
    <message>
        <source>° Fahrenheit</source>
        <translation>° Fahrenheit</translation>
    </message>
    <message>
        <source>Strömung</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Ebbe / Flut</source>
        <translation>Ebb / flood</translation>
    </message>
    <message>
        <source>Fest</source>
        <translation>Fixed</translation>
    </message>
    <message>
        <source>Simulation</source>
        <translation>Simulation</translation>
    </message>
    <message>
        <source>Täglich</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>Wöchentlich</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>Sonntag</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>Montag</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>Dienstag</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>Mittwoch</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>Donnerstag</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>Freitag</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>Samstag</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>Nicht geregelt</source>
        <translation>Not controlled</translation>
    </message>
    <message>
        <source>Geregelt</source>
        <translation>Controlled</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>n/a</translation>
    </message>
    <message>
        <source>Strömung 2. Dose</source>
        <translation>Current 2nd socket</translation>
    </message>
    <message>
        <source>Tag / Nacht</source>
        <translation>Day / night</translation>
    </message>
    <message>
        <source>Externer Alarm</source>
        <translation>External alarm</translation>
    </message>
    <message>
        <source>Alarm aktiv</source>
        <translation>Alarm active</translation>
    </message>
    <message>
        <source>Kein Sensor angeschlossen</source>
        <translation>No sensor connected</translation>
    </message>
    <message>
        <source>Seite %1 / %2</source>
        <translation>Page %1 / %2</translation>
    </message>
    <message>
        <source>XML-Dateien (*.xml)</source>
        <translation>XML files (*.xml)</translation>
    </message>
    <message>
        <source>Sensor %1</source>
        <translation>Sensor %1</translation>
    </message>
    <message>
        <source>Der Datensatz wurde nicht gefunden.</source>
        <translation>The record was not found.</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht gelesen werden: %2</source>
        <translation>The file %1 could not be read: %2</translation>
    </message>
    <message>
        <source>Die Datei kann nicht importiert werden: sie ist größer als 1 MB.</source>
        <translation>The file cannot be imported: it is larger than 1 MB.</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht geschrieben werden: %2</source>
        <translation>The file %1 could not be written: %2</translation>
    </message>
    <message>
        <source>Konfiguration exportieren...</source>
        <translation>Export configuration...</translation>
    </message>
    <message>
        <source>Die gewählte Konfiguration wurde erfolgreich exportiert.</source>
        <translation>The chosen configuration was exported successfully.</translation>
    </message>
    <message>
        <source>Konfiguration importieren...</source>
        <translation>Import configuration...</translation>
    </message>
    <message>
        <source>Die gewählte Konfiguration wurde erfolgreich importiert.</source>
        <translation>The chosen configuration was imported successfully.</translation>
    </message>
    <message>
        <source>Soll der ausgewählte Datensatz gelöscht werden?</source>
        <translation>Should the chosen record be deleted?</translation>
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
    <name>desktop::LoadDevices</name>
    <message>
        <source>Der gespeicherte Wert &quot;%1&quot; der Einstellung 5 (E-Mail-Port) ist keine ganze Zahl; der Port %2 bleibt.</source>
        <translation>The stored value &quot;%1&quot; of setting 5 (e-mail port) is not a whole number; the port stays %2.</translation>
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
    <name>desktop::OptionTexts</name>
    <message>
        <source>Einstellung %1 (%2)</source>
        <translation>Setting %1 (%2)</translation>
    </message>
</context>
<context>
    <name>desktop::TColumnDelegate</name>
    <message>
        <source>Farbe</source>
        <translation>Colour</translation>
    </message>
</context>
<context>
    <name>desktop::TDateTimeField</name>
    <message>
        <source>Löschen</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Jetzt</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Heute</source>
        <translation>Today</translation>
    </message>
</context>
<context>
    <name>desktop::TDesktopApplication</name>
    <message>
        <source>Unbekannter Fehler</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>desktop::TDeviceReload</name>
    <message>
        <source>Die Geräte konnten nicht neu aus der Datenbank gelesen werden. Die bisher angezeigten Geräte bleiben stehen; sie werden neu gelesen, sobald die Datenbank wieder antwortet.</source>
        <translation>The devices could not be read again from the database. The devices shown so far stay; they are read again as soon as the database answers again.</translation>
    </message>
</context>
<context>
    <name>desktop::TDevicesModel</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Com-Port</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>IP-Adresse</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Speicher Interval [s]</source>
        <translation>Storage interval [s]</translation>
    </message>
    <message>
        <source>Gerätetyp</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>Veridane</source>
        <translation>Veridane</translation>
    </message>
    <message>
        <source>Corvik</source>
        <translation>Corvik</translation>
    </message>
    <message>
        <source>Ozongenerator</source>
        <translation>Ozone generator</translation>
    </message>
    <message>
        <source>Gerät %1</source>
        <translation>Device %1</translation>
    </message>
</context>
<context>
    <name>desktop::TEditSession</name>
    <message>
        <source>Ihre Änderungen waren bereits in der Datenbank gespeichert und ließen sich nicht zurücknehmen.</source>
        <translation>Your changes had already been stored in the database and could not be taken back.</translation>
    </message>
    <message>
        <source>Die Verbindung zur Datenbank brach beim Speichern ab. Ihre Änderungen bleiben erhalten; beim nächsten Versuch wird geprüft, ob sie bereits gespeichert sind.</source>
        <translation>The connection to the database broke off while saving. Your changes are kept; the next try checks whether they were already stored.</translation>
    </message>
    <message>
        <source>Die Verbindung zur Datenbank ist unterbrochen. Ihre Änderungen sind nicht gespeichert, bleiben aber erhalten: versuchen Sie es erneut, sobald die Datenbank wieder erreichbar ist.</source>
        <translation>The connection to the database is broken. Your changes are not stored but are kept: try again as soon as the database can be reached.</translation>
    </message>
    <message>
        <source>Die Verbindung zur Datenbank ist unterbrochen. Ob Ihre Änderungen beim letzten Speichern ankamen, ist nicht bekannt.</source>
        <translation>The connection to the database is broken. It is not known whether your changes arrived when last saved.</translation>
    </message>
    <message>
        <source>Ihre Änderungen ließen sich nach der unterbrochenen Verbindung nicht erneut schreiben und sind nicht gespeichert.</source>
        <translation>Your changes could not be written again after the broken connection and are not stored.</translation>
    </message>
    <message>
        <source>Ihre Änderungen waren bereits in der Datenbank gespeichert. Diese Zeilen hat inzwischen ein anderer Benutzer geändert; sie bleiben, wie er sie gespeichert hat:
%1</source>
        <translation>Your changes were already saved in the database. Another user has changed these rows since; they stay as that user saved them:
%1</translation>
    </message>
    <message>
        <source>Alle anderen Änderungen sind gespeichert.</source>
        <translation>All other changes are saved.</translation>
    </message>
    <message>
        <source>Diese Zeilen sind nicht gespeichert, weil ein anderer Benutzer sie inzwischen geändert oder gelöscht hat oder die Datenbank sie nicht annimmt:
%1
Ihre Werte bleiben in der Tabelle.</source>
        <translation>These rows are not saved because another user has changed or deleted them meanwhile, or the database does not accept them:
%1
Your values stay in the table.</translation>
    </message>
    <message>
        <source>Ihre Änderung</source>
        <translation>Your change</translation>
    </message>
    <message>
        <source>%1: ein anderer Benutzer hat die Zeile inzwischen geändert oder gelöscht. Ihre Änderung ist nicht gespeichert.</source>
        <translation>%1: another user has changed or deleted the row meanwhile. Your change is not saved.</translation>
    </message>
    <message>
        <source>%1: diesen Eintrag gibt es in der Datenbank schon.</source>
        <translation>%1: this entry already exists in the database.</translation>
    </message>
    <message>
        <source>%1: der Eintrag gehört zu einem Gerät, das es nicht (mehr) gibt, oder andere Einträge hängen an ihm.</source>
        <translation>%1: the entry belongs to a device that does not exist (any more), or other entries depend on it.</translation>
    </message>
    <message>
        <source>%1: ein anderer Benutzer bearbeitet die Zeile gerade. Versuchen Sie es später erneut.</source>
        <translation>%1: another user is editing the row right now. Try again later.</translation>
    </message>
    <message>
        <source>%1: ein Text ist länger, als die Datenbank speichert.</source>
        <translation>%1: a text is longer than the database stores.</translation>
    </message>
    <message>
        <source>%1: eine Zahl ist größer, als die Datenbank speichert.</source>
        <translation>%1: a number is larger than the database stores.</translation>
    </message>
    <message>
        <source>%1: die Datenbank nimmt die Änderung nicht an.</source>
        <translation>%1: the database does not accept the change.</translation>
    </message>
</context>
<context>
    <name>desktop::TInputsModel</name>
    <message>
        <source>Gerät</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Masseinheit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Hochalarm</source>
        <translation>High alarm</translation>
    </message>
    <message>
        <source>Tiefalarm</source>
        <translation>Low alarm</translation>
    </message>
    <message>
        <source>Hysterese</source>
        <translation>Hysteresis</translation>
    </message>
    <message>
        <source>Warnung Hoch</source>
        <translation>High warning</translation>
    </message>
    <message>
        <source>Warnung Tief</source>
        <translation>Low warning</translation>
    </message>
    <message>
        <source>Warnung Hysterese</source>
        <translation>Warning hysteresis</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Skala links</source>
        <translation>Left axis</translation>
    </message>
    <message>
        <source>Nachkommast.</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>Exportieren (Vyk-Cloud)</source>
        <translation>Export (Vyk-Cloud)</translation>
    </message>
    <message>
        <source>Skalierung Min.</source>
        <translation>Scale min.</translation>
    </message>
    <message>
        <source>Skalierung Max.</source>
        <translation>Scale max.</translation>
    </message>
    <message>
        <source>%1, Eingang %2</source>
        <translation>%1, input %2</translation>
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
    <name>desktop::TLogDialog</name>
    <message>
        <source>Aktualisieren</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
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
        <source>Filter:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>Von:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Bis:</source>
        <translation>To:</translation>
    </message>
    <message numerus="yes">
        <source>%n Datensatz/Datensätze löschen?</source>
        <translation>
            <numerusform>Delete %n record?</numerusform>
            <numerusform>Delete %n records?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Datensatz/Datensätze waren nicht mehr vorhanden.</source>
        <translation>
            <numerusform>%n record no longer existed.</numerusform>
            <numerusform>%n records no longer existed.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>desktop::TLoggingModel</name>
    <message>
        <source>Datum / Zeit</source>
        <translation>Date / time</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>Meldung</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Meldung vom %1</source>
        <translation>Message of %1</translation>
    </message>
</context>
<context>
    <name>desktop::TLoggingSensorModel</name>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>oberer Alarm (Software)</source>
        <translation>upper alarm (software)</translation>
    </message>
    <message>
        <source>unterer Alarm (Software)</source>
        <translation>lower alarm (software)</translation>
    </message>
    <message>
        <source>obere Warnung (Software)</source>
        <translation>upper warning (software)</translation>
    </message>
    <message>
        <source>untere Warnung (Software)</source>
        <translation>lower warning (software)</translation>
    </message>
    <message>
        <source>Alarm Sensor (Hardware)</source>
        <translation>sensor alarm (hardware)</translation>
    </message>
    <message>
        <source>Regelung nach oben (+) (Hardware)</source>
        <translation>control upwards (+) (hardware)</translation>
    </message>
    <message>
        <source>Regelung nach unten (-) (Hardware)</source>
        <translation>control downwards (-) (hardware)</translation>
    </message>
    <message>
        <source>Gerät</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Sensor</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>Typ</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Kommt</source>
        <translation>Comes</translation>
    </message>
    <message>
        <source>Geht</source>
        <translation>Goes</translation>
    </message>
    <message>
        <source>Dauer</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Eingang %1, </source>
        <translation>Input %1, </translation>
    </message>
    <message>
        <source>Ereignis vom %1</source>
        <translation>Event of %1</translation>
    </message>
</context>
<context>
    <name>desktop::TMainActions</name>
    <message>
        <source>Datenbank sichern...</source>
        <translation>Back up database...</translation>
    </message>
    <message>
        <source>Firebird-Backup-Dateien (*.fbk)</source>
        <translation>Firebird backup files (*.fbk)</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Datenbank wiederherstellen...</source>
        <translation>Restore database...</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>&amp;Grafik</source>
        <translation>&amp;Chart</translation>
    </message>
    <message>
        <source>Anzeige der gespeicherte Werte in der Grafik</source>
        <translation>Show the stored values in a chart</translation>
    </message>
    <message>
        <source>&amp;Werte (Tabellarisch)</source>
        <translation>&amp;Values (table)</translation>
    </message>
    <message>
        <source>Anzeige und Anpassung der gespeicherte Werte in der Tabelle</source>
        <translation>Show and edit the stored values in a table</translation>
    </message>
    <message>
        <source>&amp;Konfiguration Geräte</source>
        <translation>&amp;Device configuration</translation>
    </message>
    <message>
        <source>Anzeige und Anpassung der Geräteeinstellungen</source>
        <translation>Show and edit the device settings</translation>
    </message>
    <message>
        <source>&amp;Einstellungen</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>Programm&amp;logging</source>
        <translation>Program &amp;log</translation>
    </message>
    <message>
        <source>Sensoren Logging</source>
        <translation>Sensor log</translation>
    </message>
    <message>
        <source>Bedienungs&amp;anleitung</source>
        <translation>User &amp;manual</translation>
    </message>
    <message>
        <source>&amp;Anleitung für Vyk-Veridane-Visual</source>
        <translation>&amp;Manual for Vyk-Veridane-Visual</translation>
    </message>
    <message>
        <source>Anleitung für Veridane-&amp;Gerät</source>
        <translation>Manual for the Veridane &amp;device</translation>
    </message>
    <message>
        <source>D&amp;atenbank...</source>
        <translation>D&amp;atabase...</translation>
    </message>
    <message>
        <source>&amp;Sichern</source>
        <translation>&amp;Back up</translation>
    </message>
    <message>
        <source>&amp;Wiederherstellen</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>Firmware-Update</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>Suppor&amp;t</source>
        <translation>Suppor&amp;t</translation>
    </message>
    <message>
        <source>Über...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst wurde nicht beendet! Deshalb kann das Programm für die Firmware-Update nicht gestartet werden!</source>
        <translation>The Veridane service has not stopped! The firmware update program therefore cannot be started!</translation>
    </message>
    <message>
        <source>Das Programm für die Firmware-Update (%1) konnte nicht gestartet werden.</source>
        <translation>The firmware update program (%1) could not be started.</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst konnte nicht wieder gestartet werden: %1</source>
        <translation>The Veridane service could not be started again: %1</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst wurde wieder gestartet.</source>
        <translation>The Veridane service was started again.</translation>
    </message>
</context>
<context>
    <name>desktop::TOptionsForm</name>
    <message>
        <source>Der gespeicherte Wert &quot;%1&quot; der Einstellung %2 ist ungültig; der Standardwert wird angezeigt.</source>
        <translation>The stored value &quot;%1&quot; of setting %2 is not valid; the default value is shown.</translation>
    </message>
    <message>
        <source>Der geschützte Wert der Einstellung %1 kann mit dem Schlüssel dieser Installation nicht gelesen werden (Datenbank einer anderen Installation?). Das Feld bleibt leer; ohne neue Eingabe bleibt der gespeicherte Wert unverändert.</source>
        <translation>The protected value of setting %1 cannot be read with the key of this installation (a database of another installation?). The field stays empty; unless a new value is entered, the stored value stays unchanged.</translation>
    </message>
</context>
<context>
    <name>desktop::TProgramUpdate</name>
    <message>
        <source>Keine Internetverbindung vorhanden!</source>
        <translation>No internet connection available!</translation>
    </message>
    <message>
        <source>Auf &amp;Update prüfen...</source>
        <translation>Check for &amp;update...</translation>
    </message>
    <message>
        <source>Eine neue Programmversion ist verfügbar!</source>
        <translation>A new program version is available!</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst wurde nicht beendet! Vor dem Update muss der Dienst beendet sein!</source>
        <translation>The Veridane service was not stopped! The service must be stopped before the update!</translation>
    </message>
    <message>
        <source>Das Update kann nicht eingerichtet werden. Das installierte Programm bleibt unverändert.</source>
        <translation>The update cannot be set up. The installed program stays unchanged.</translation>
    </message>
    <message>
        <source>Das Update wurde geladen und geprüft. Das Programm wird neu gestartet.</source>
        <translation>The update has been downloaded and checked. The program will now restart.</translation>
    </message>
    <message>
        <source>Es ist keine neue Programmversion verfügbar (installiert: %1).</source>
        <translation>No new program version is available (installed: %1).</translation>
    </message>
    <message>
        <source>Die Administratorrechte für das Update wurden nicht erteilt. Das installierte Programm bleibt unverändert.</source>
        <translation>Administrator rights for the update were not granted. The installed program stays unchanged.</translation>
    </message>
    <message>
        <source>Das Update konnte nicht mit Administratorrechten eingerichtet werden (%1). Das installierte Programm bleibt unverändert.</source>
        <translation>The update could not be set up with administrator rights (%1). The installed program stays unchanged.</translation>
    </message>
</context>
<context>
    <name>desktop::TRecordInfoLabel</name>
    <message>
        <source>Datensatz %1 von %2</source>
        <translation>Record %1 of %2</translation>
    </message>
</context>
<context>
    <name>desktop::TReportMails</name>
    <message>
        <source>E-&amp;Mail senden...</source>
        <translation>Send e-&amp;mail...</translation>
    </message>
    <message>
        <source>&amp;Fehler melden</source>
        <translation>Report a &amp;fault</translation>
    </message>
    <message>
        <source>&amp;Idee melden</source>
        <translation>Suggest an &amp;idea</translation>
    </message>
    <message>
        <source>&amp;Exception-Dateien senden</source>
        <translation>Send &amp;exception files</translation>
    </message>
    <message>
        <source>Fehlerbericht</source>
        <translation>Fault report</translation>
    </message>
    <message>
        <source>Eine neue Idee</source>
        <translation>A new idea</translation>
    </message>
    <message>
        <source>Wollen sie die Exception-Dateien im Verzeichnis %1 wirklich senden?</source>
        <translation>Do you really want to send the exception files in the folder %1?</translation>
    </message>
    <message>
        <source>Es wurden keine Exception-Dateien gefunden.</source>
        <translation>No exception files were found.</translation>
    </message>
    <message>
        <source>Exception-Dateien</source>
        <translation>Exception files</translation>
    </message>
    <message>
        <source>Sender der E-Mail war erfolgreich.</source>
        <translation>The e-mail was sent successfully.</translation>
    </message>
    <message>
        <source>Senden Fehlgeschlagen</source>
        <translation>Sending failed</translation>
    </message>
</context>
<context>
    <name>desktop::TRowEditModel</name>
    <message>
        <source>%1: höchstens %2 Zeichen</source>
        <translation>%1: at most %2 characters</translation>
    </message>
    <message>
        <source>Nicht gespeichert</source>
        <translation>Not saved</translation>
    </message>
</context>
<context>
    <name>desktop::TServiceButtons</name>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Braucht Administratorrechte</source>
        <translation>Needs administrator rights</translation>
    </message>
</context>
<context>
    <name>desktop::TServiceTextQueue</name>
    <message>
        <source>Diese Meldung kam %1-mal.</source>
        <translation>This message came %1 times.</translation>
    </message>
    <message>
        <source>%1 weitere Meldungen des Dienstes wurden ausgelassen.</source>
        <translation>%1 further messages of the service were left out.</translation>
    </message>
</context>
<context>
    <name>desktop::TTrayIcon</name>
    <message>
        <source>Vyk-VeriDane-Visual</source>
        <translation>Vyk-VeriDane-Visual</translation>
    </message>
    <message>
        <source>&amp;Wiederherstellen</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
</context>
<context>
    <name>desktop::TUpdateWizard</name>
    <message>
        <source>&amp;Herunterladen</source>
        <translation>&amp;Download</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Programm Aktualisierung</source>
        <translation>Program update</translation>
    </message>
    <message>
        <source>Installierte Version: %1
Neue Version: %2

Das Update wird geladen und geprüft. Danach wird das Programm neu gestartet.</source>
        <translation>Installed version: %1
New version: %2

The update will be downloaded and checked. The program will then restart.</translation>
    </message>
    <message>
        <source>Das Update Version %1 wird geladen...</source>
        <translation>Downloading the update to version %1...</translation>
    </message>
    <message>
        <source>Das Update wurde abgebrochen. Das installierte Programm bleibt unverändert.</source>
        <translation>The update was cancelled. The installed program stays unchanged.</translation>
    </message>
    <message>
        <source>Das Update konnte nicht geladen oder geprüft werden. Das installierte Programm bleibt unverändert.

%1</source>
        <translation>The update could not be downloaded or checked. The installed program stays unchanged.

%1</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>desktop::TValuesModel</name>
    <message>
        <source>Datum / Zeit</source>
        <translation>Date / time</translation>
    </message>
    <message>
        <source>Input %1</source>
        <translation>Input %1</translation>
    </message>
    <message>
        <source>Text %1</source>
        <translation>Text %1</translation>
    </message>
    <message>
        <source>Werte vom %1 %2</source>
        <translation>Values of %1 %2</translation>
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
    <name>desktop::TdlgEditValues</name>
    <message>
        <source>Aktualisieren</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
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
        <source>Erfasste Werte</source>
        <translation>Recorded values</translation>
    </message>
    <message>
        <source>Von:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Bis:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Wählen sie einen anderen Datumsbereich aus. Die Abfrage ergab mehr wie 500&apos;000 Datensätze und kann desshalb nicht angezeigt werden.</source>
        <translation>Please choose a different date range. The query returned more than 500,000 records and therefore cannot be shown.</translation>
    </message>
    <message>
        <source>Datei speichern...</source>
        <translation>Save file...</translation>
    </message>
    <message>
        <source>Excel-Dateien (*.csv);;Excel-Arbeitsmappen (*.xlsx)</source>
        <translation>Excel files (*.csv);;Excel workbooks (*.xlsx)</translation>
    </message>
    <message>
        <source>Achtung! Die Daten konnten nicht exportiert werden. Eventuell sind es zu viele Werte, wenn möglich definieren sie einen Filter und die Daten einzugrenzen.</source>
        <translation>Attention! The data could not be exported. There may be too many values; if possible, set a filter to narrow the data down.</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht mit Excelt geöffnet werden!</source>
        <translation>The file %1 could not be opened with Excel!</translation>
    </message>
    <message>
        <source>Suchtext eingeben...</source>
        <translation>Enter search text...</translation>
    </message>
    <message>
        <source>Suchen:</source>
        <translation>Search:</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgEinstellungen</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Abbruch</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Neues Gerät</source>
        <translation>New device</translation>
    </message>
    <message>
        <source>Bild laden...</source>
        <translation>Load picture...</translation>
    </message>
    <message>
        <source>Com-Port...</source>
        <translation>COM port...</translation>
    </message>
    <message>
        <source>Geräte</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Bild laden</source>
        <translation>Load picture</translation>
    </message>
    <message>
        <source>Bilder (*.png *.jpg *.jpeg *.bmp *.gif)</source>
        <translation>Pictures (*.png *.jpg *.jpeg *.bmp *.gif)</translation>
    </message>
    <message>
        <source>Bezeichnung - Eingänge</source>
        <translation>Names - inputs</translation>
    </message>
    <message>
        <source>Alarme / Warnungen über E-Mail senden aktivieren</source>
        <translation>Send alarms / warnings by e-mail</translation>
    </message>
    <message>
        <source>Anmeldung erforderlich</source>
        <translation>Login required</translation>
    </message>
    <message>
        <source>Testmail</source>
        <translation>Test mail</translation>
    </message>
    <message>
        <source>Empfänger:</source>
        <translation>Recipient:</translation>
    </message>
    <message>
        <source>Sender:</source>
        <translation>Sender:</translation>
    </message>
    <message>
        <source>SMTP-Server</source>
        <translation>SMTP server</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Benutzer</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Passwort</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Aktuelle Werte über E-Mail senden</source>
        <translation>Send current values by e-mail</translation>
    </message>
    <message>
        <source>Uhrzeit:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Exportieren in Vyk-Cloud aktivieren</source>
        <translation>Export to Vyk-Cloud</translation>
    </message>
    <message>
        <source> Min.</source>
        <translation> min</translation>
    </message>
    <message>
        <source>API-Key (lesen/schreiben)</source>
        <translation>API key (read/write)</translation>
    </message>
    <message>
        <source>Basis Homepage</source>
        <translation>Base web address</translation>
    </message>
    <message>
        <source>Update Interval</source>
        <translation>Update interval</translation>
    </message>
    <message>
        <source>Vyk-Cloud</source>
        <translation>Vyk-Cloud</translation>
    </message>
    <message>
        <source>Old Style</source>
        <translation>Old Style</translation>
    </message>
    <message>
        <source>New Style</source>
        <translation>New Style</translation>
    </message>
    <message>
        <source>Skin:</source>
        <translation>Skin:</translation>
    </message>
    <message>
        <source>Skrollbalken:</source>
        <translation>Scroll bars:</translation>
    </message>
    <message>
        <source>Diverses</source>
        <translation>Miscellaneous</translation>
    </message>
    <message>
        <source>Das Skin Office2010Blue ist momentan eingestellt, auf HDPI-Monitoren wählen sie besser ein Vektorbasiertes Skin aus (WXI oder Office2019...)!</source>
        <translation>The skin Office2010Blue is currently set; on HDPI monitors you had better choose a vector-based skin (WXI or Office2019...)!</translation>
    </message>
    <message>
        <source>Sie haben noch keinen SMTP-Host eingetragen</source>
        <translation>You have not entered an SMTP host yet</translation>
    </message>
    <message>
        <source>Der Schlüssel für geschützte Einstellungen fehlt; die Einstellungen können nicht bearbeitet werden.</source>
        <translation>The key for protected settings is missing; the options cannot be edited.</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgGetComPort</name>
    <message>
        <source>Kein Com-Port</source>
        <translation>No COM port</translation>
    </message>
    <message>
        <source>Auswahl Com-Port</source>
        <translation>Choose COM port</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Abbruch</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgGraph</name>
    <message>
        <source>Grafik</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>Von:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Bis:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Aktualisieren</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Eine Seite nach links verschieben</source>
        <translation>Move one page to the left</translation>
    </message>
    <message>
        <source>Eine Seite nach rechts verschieben</source>
        <translation>Move one page to the right</translation>
    </message>
    <message>
        <source>&amp;Drucken</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Werte Anzeigen</source>
        <translation>Show values</translation>
    </message>
    <message>
        <source>Kommentare</source>
        <translation>Comments</translation>
    </message>
    <message>
        <source>Sensorlogging</source>
        <translation>Sensor log</translation>
    </message>
    <message>
        <source>Automatische Aktualisierung</source>
        <translation>Automatic refresh</translation>
    </message>
    <message>
        <source>Min.</source>
        <translation>min</translation>
    </message>
    <message>
        <source>für den gewählten Zeitraum sind keine Daten vorhanden!</source>
        <translation>there is no data for the chosen period!</translation>
    </message>
    <message>
        <source>Grafik vom </source>
        <translation>Chart of </translation>
    </message>
    <message>
        <source>Datum / Zeit:</source>
        <translation>Date / time:</translation>
    </message>
    <message>
        <source>Wollen sie den bestehenden Kommentar &quot;%1&quot; wirklich entfernen?</source>
        <translation>Do you really want to remove the existing comment &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>Zu diesem Zeitpunkt ist kein Wert gespeichert.</source>
        <translation>No value is stored at this time.</translation>
    </message>
    <message>
        <source>Einfügen am %1</source>
        <translation>Insert at %1</translation>
    </message>
    <message>
        <source>Kommentar</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Aufgezeichnete Werte der Veridane-Geräte</source>
        <translation>Recorded values of the Veridane devices</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgInfoFenster</name>
    <message>
        <source>Infos</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Hersteller der Geräte:</source>
        <translation>Maker of the devices:</translation>
    </message>
    <message>
        <source>Postanschrift auf Anfrage</source>
        <translation>Postal address on request</translation>
    </message>
    <message>
        <source>Software:</source>
        <translation>Software:</translation>
    </message>
    <message>
        <source>&amp;Schliessen</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgLogging</name>
    <message>
        <source>Programmlogging</source>
        <translation>Program log</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgLogging_Sensor</name>
    <message>
        <source>Logging Sensoren</source>
        <translation>Sensor log</translation>
    </message>
</context>
<context>
    <name>desktop::TdlgReport</name>
    <message>
        <source>Einen Fehler melden...</source>
        <translation>Report a fault...</translation>
    </message>
    <message>
        <source>Eine neue Idee melden...</source>
        <translation>Suggest a new idea...</translation>
    </message>
    <message>
        <source>Beschreiben sie das Problem das sie haben mit möglichst vielen Details. Möchten sie benachrichtig werden, wenn der Fehlerbehoben ist, dann tragen sie bitte unten ihre E-Mail Adresse ein. Ihre E-Mail Adresse ist für uns auch wichtig, damit wir sie bei Fragen zum Fehler kontaktieren können. Besten Dank für Ihre Hilfe.</source>
        <translation>Please describe the problem you have in as much detail as possible. If you would like to be told when the fault is fixed, please enter your e-mail address below. Your e-mail address also lets us contact you if we have questions about the fault. Many thanks for your help.</translation>
    </message>
    <message>
        <source>Für Ihre Ideen und Anregungen sind wir ihnen sehr dankbar.</source>
        <translation>We are very grateful for your ideas and suggestions.</translation>
    </message>
    <message>
        <source>&amp;Abbruch</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Senden</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>E-Mail Adresse (Optional):</source>
        <translation>E-mail address (optional):</translation>
    </message>
    <message>
        <source>Beschreibung:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>Sie haben keinen Text eingegeben!</source>
        <translation>You have not entered any text!</translation>
    </message>
    <message>
        <source>Die E-Mail Adresse ist ungültig.</source>
        <translation>The e-mail address is not valid.</translation>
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
    <message>
        <source>Die Datei %1 konnte nicht geschrieben werden: %2</source>
        <translation>The file %1 could not be written: %2</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst überwacht keine Geräte: Im Ordner %1 liegen mehrere Datenbankdateien (%2), aber keine heißt Veridane.FDB. Der Dienst öffnet nur die Datei Veridane.FDB. Bitte benennen sie die Datenbank des Dienstes so oder entfernen sie die anderen Dateien aus dem Ordner und starten sie den Dienst neu.</source>
        <translation>The Veridane service watches no devices: the folder %1 holds several database files (%2), but none is named Veridane.FDB. The service opens only the file Veridane.FDB. Please give the service&apos;s database that name or remove the other files from the folder, and start the service again.</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst läuft, nimmt aber keine Verbindung an (Port %1). Die Geräte werden erst angezeigt, wenn er erreichbar ist.</source>
        <translation>The Veridane service runs but accepts no connection (port %1). The devices are shown once it can be reached.</translation>
    </message>
    <message>
        <source>Die Messdaten wurden in der Datei %1 gespeichert.</source>
        <translation>The measured data were saved in the file %1.</translation>
    </message>
    <message>
        <source>Die Datenbank %1 ist nicht die Datenbank des Veridane-Dienstes (%2). Live-Werte und Gerätebefehle gehören zur Datenbank des Dienstes: Die Geräte dieser Datenbank werden ohne Live-Zustand angezeigt, und Befehle an Geräte sind hier ausgeschaltet.</source>
        <translation>The database %1 is not the database of the Veridane service (%2). Live values and device commands belong to the service&apos;s database: the devices of this database are shown without live state, and commands to devices are switched off here.</translation>
    </message>
    <message>
        <source>Der Dienst ist auf diesem Computer nicht installiert (oder sein Zustand ist nicht lesbar).</source>
        <translation>The service is not installed on this computer (or its state cannot be read).</translation>
    </message>
    <message>
        <source>Der Dienst konnte nicht gestartet werden: %1</source>
        <translation>The service could not be started: %1</translation>
    </message>
    <message>
        <source>Der Dienst wurde gestartet, hat sich aber sofort wieder beendet.</source>
        <translation>The service was started but ended again at once.</translation>
    </message>
    <message>
        <source>Der Dienst hat nach dem Start den Zustand &quot;läuft&quot; nicht erreicht (Zustand %1).</source>
        <translation>After the start the service did not reach the state &quot;running&quot; (state %1).</translation>
    </message>
    <message>
        <source>Der Veridane-Dienst läuft nicht: Die Überwachung der Geräte, die Alarme und die Aufzeichnung der Messwerte sind ausgeschaltet, bis er läuft.</source>
        <translation>The Veridane service is not running: monitoring of the devices, alarms and recording of measured values are off until it runs.</translation>
    </message>
    <message>
        <source>Der Programmordner %1 ist schreibgeschützt: Der Dienst kann dort seine Pid-Datei nicht anlegen.</source>
        <translation>The program folder %1 is read-only: the service cannot create its pid file there.</translation>
    </message>
</context>
<context>
    <name>settings_editor::SettingsLayoutPanel</name>
    <message>
        <source>vom Gerät gelesen</source>
        <translation>read from the device</translation>
    </message>
    <message>
        <source>Firmwareversion</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Bemerkungen</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Sensor %1</source>
        <translation>Sensor %1</translation>
    </message>
    <message>
        <source>Strömungssimulation</source>
        <translation>Current simulation</translation>
    </message>
    <message>
        <source>Tag / Nacht Simulation</source>
        <translation>Day / night simulation</translation>
    </message>
    <message>
        <source>Mondphase</source>
        <translation>Moon phase</translation>
    </message>
    <message>
        <source>Futterpause</source>
        <translation>Feeding pause</translation>
    </message>
    <message>
        <source>Futterpause Zeiten</source>
        <translation>Feeding pause times</translation>
    </message>
    <message>
        <source>Zeitschaltuhr</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>Intervall</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>Steckdosen</source>
        <translation>Sockets</translation>
    </message>
    <message>
        <source>Bemerkung</source>
        <translation>Remark</translation>
    </message>
    <message>
        <source>Lichtfunktion</source>
        <translation>Light function</translation>
    </message>
</context>
<context>
    <name>settings_editor::TdlgEditVeridaneProperties</name>
    <message>
        <source>Einstellungen Veridane</source>
        <translation>Veridane settings</translation>
    </message>
    <message>
        <source>Veridane -&gt; PC</source>
        <translation>Veridane -&gt; PC</translation>
    </message>
    <message>
        <source>PC -&gt; Veridane</source>
        <translation>PC -&gt; Veridane</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Einstellungen laden:</source>
        <translation>Load settings:</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Import</translation>
    </message>
    <message>
        <source>&amp;E-Mail</source>
        <translation>&amp;E-mail</translation>
    </message>
    <message>
        <source>&amp;Löschen</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>Gespeichert am</source>
        <translation>Saved on</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Bemerkungen</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>&amp;Bearbeiten</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Speichern</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Abbruch</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Nicht ausgewählt</source>
        <translation>Not chosen</translation>
    </message>
    <message>
        <source>Wollen sie die ausgewählte Konfiguration wirklich zum Gerät hochladen? Dabei geht die aktuelle Konfiguration verloren!</source>
        <translation>Do you really want to upload the chosen configuration to the device? The current configuration will be lost!</translation>
    </message>
    <message>
        <source>Die Anfrage konnte nicht an den Dienst gesendet werden.</source>
        <translation>The request could not be sent to the service.</translation>
    </message>
    <message>
        <source>Der Dienst hat die Übertragung nicht beendet.</source>
        <translation>The service did not finish the transfer.</translation>
    </message>
</context>
</TS>
