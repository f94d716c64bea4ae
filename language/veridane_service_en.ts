<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="de_DE">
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
</context>
</TS>
