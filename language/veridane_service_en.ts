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
        <source>Gerät ist beschäftigt! Veridane-ID: %1</source>
        <translation>Device is busy! Veridane ID: %1</translation>
    </message>
    <message>
        <source>Die Konfigurationsübertragung ist in diesem Dienst nicht verfügbar</source>
        <translation>The configuration transfer is not available in this service</translation>
    </message>
</context>
</TS>
