#include "desktop/settings_editor/core/value_lists.h"

namespace settings_editor::lists {

namespace {

// Several switches share the two words.
QStringList offOn()
{
    return {QStringLiteral("Aus"), QStringLiteral("Ein")};
}

// The kinds 1..8 of a sensor input, also the first values of what drives a socket.
QStringList sensorKinds()
{
    return {QStringLiteral("pH"),
            QStringLiteral("Temperatur"),
            QStringLiteral("Redox"),
            QStringLiteral("Leitwert für Salzwasser"),
            QStringLiteral("Leitwert für Süsswasser"),
            QStringLiteral("Sauerstoff"),
            QStringLiteral("Pegel"),
            QStringLiteral("Druck")};
}

} // namespace

QStringList ProgrammingLevel()
{
    return {QStringLiteral("Normal"), QStringLiteral("Experte")};
}
QStringList AcousticAlarm()
{
    return offOn();
}
QStringList ConductivityDisplay()
{
    return {QStringLiteral("Siemens"), QStringLiteral("Salinität"), QStringLiteral("Dichte")};
}
QStringList OxygenDisplay()
{
    return {QStringLiteral("% Sätigung"), QStringLiteral("mg/Liter")};
}
QStringList RedoxDisplay()
{
    return {QStringLiteral("mV"), QStringLiteral("RH-Wert")};
}
QStringList TemperatureDisplay()
{
    return {QStringLiteral("° Celsius"), QStringLiteral("° Fahrenheit")};
}
QStringList Stroemungsart()
{
    return {QStringLiteral("Aus"), QStringLiteral("Strömung"), QStringLiteral("Ebbe / Flut")};
}
QStringList Simulationsart()
{
    return {QStringLiteral("Aus"), QStringLiteral("Fest"), QStringLiteral("Simulation")};
}
QStringList RegelartSwitching()
{
    return {QStringLiteral("Aus"), QStringLiteral("Täglich"), QStringLiteral("Wöchentlich")};
}
QStringList RegelartInterval()
{
    return offOn();
}
QStringList Wochentag()
{
    return {QString(),
            QStringLiteral("Sonntag"),
            QStringLiteral("Montag"),
            QStringLiteral("Dienstag"),
            QStringLiteral("Mittwoch"),
            QStringLiteral("Donnerstag"),
            QStringLiteral("Freitag"),
            QStringLiteral("Samstag"),
            QStringLiteral("Sonntag")};
}
QStringList Zeitpunkt()
{
    return offOn();
}
QStringList FeedingPauseMode()
{
    return offOn();
}
QStringList Dosentyp()
{
    return {QString(), QStringLiteral("Nicht geregelt"), QStringLiteral("Geregelt")};
}
QStringList Regeltyp()
{
    const QString na = QStringLiteral("n/a");
    return QStringList{QString()} + sensorKinds() +
           QStringList{na,
                       na,
                       na,
                       QStringLiteral("Intervall"),
                       QStringLiteral("Zeitschaltuhr"),
                       QStringLiteral("Strömung"),
                       QStringLiteral("Strömung 2. Dose"),
                       QStringLiteral("Mondphase"),
                       QStringLiteral("Tag / Nacht"),
                       QStringLiteral("Externer Alarm"),
                       QStringLiteral("Lichtfunktion"),
                       QStringLiteral("Futterpause")};
}
QStringList SocketAlarm()
{
    return {QStringLiteral("Aus"), QStringLiteral("Alarm aktiv")};
}

QString SensorKindText(int kind)
{
    static const QStringList texts =
        QStringList{QStringLiteral("Kein Sensor angeschlossen")} + sensorKinds();
    return ItemText(texts, kind);
}

QString ItemText(const QStringList &list, int value)
{
    return value >= 0 && value < list.size() ? list.at(value) : QString();
}

} // namespace settings_editor::lists
