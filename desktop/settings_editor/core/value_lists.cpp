/*
 * Supplies the words shown for stored byte values, built anew on each call. A word's position in
 * its list is the stored value, so inserting, removing or reordering items changes what existing
 * data means. ItemText does the lookup and answers with an empty text outside the list.
 */
#include "desktop/settings_editor/core/value_lists.h"

#include "desktop/settings_editor/core/editor_texts.h"

namespace settings_editor::lists {

namespace {

// Several switches share the two words.
QStringList offOn()
{
    // The order carries the meaning: 0 is "Aus", 1 is "Ein".
    return {EditorTexts::tr("Aus"), EditorTexts::tr("Ein")};
}

// The kinds 1..8 of a sensor input, also the first values of what drives a socket.
QStringList sensorKinds()
{
    // Counted from 0 here, while the kinds start at 1: kind 1 is item 0, "pH". Both users make up
    // for that, Regeltyp with a leading empty item and SensorKindText by subtracting 1.
    return {EditorTexts::tr("pH"),
            EditorTexts::tr("Temperatur"),
            EditorTexts::tr("Redox"),
            EditorTexts::tr("Leitwert für Salzwasser"),
            EditorTexts::tr("Leitwert für Süsswasser"),
            EditorTexts::tr("Sauerstoff"),
            EditorTexts::tr("Pegel"),
            EditorTexts::tr("Druck")};
}

} // namespace

QStringList ProgrammingLevel()
{
    return {EditorTexts::tr("Normal"), EditorTexts::tr("Experte")};
}
QStringList AcousticAlarm()
{
    return offOn();
}
QStringList ConductivityDisplay()
{
    return {EditorTexts::tr("Siemens"), EditorTexts::tr("Salinität"), EditorTexts::tr("Dichte")};
}
QStringList OxygenDisplay()
{
    return {EditorTexts::tr("% Sätigung"), EditorTexts::tr("mg/Liter")};
}
QStringList RedoxDisplay()
{
    return {EditorTexts::tr("mV"), EditorTexts::tr("RH-Wert")};
}
QStringList TemperatureDisplay()
{
    return {EditorTexts::tr("° Celsius"), EditorTexts::tr("° Fahrenheit")};
}
QStringList Stroemungsart()
{
    return {EditorTexts::tr("Aus"), EditorTexts::tr("Strömung"), EditorTexts::tr("Ebbe / Flut")};
}
QStringList Simulationsart()
{
    return {EditorTexts::tr("Aus"), EditorTexts::tr("Fest"), EditorTexts::tr("Simulation")};
}
QStringList RegelartSwitching()
{
    return {EditorTexts::tr("Aus"), EditorTexts::tr("Täglich"), EditorTexts::tr("Wöchentlich")};
}
QStringList RegelartInterval()
{
    return offOn();
}
QStringList Wochentag()
{
    // The empty item holds position 0, so 1 is "Sonntag" and 2 is "Montag". Value 8 is "Sonntag"
    // again; the text alone therefore does not lead back to one value.
    return {QString(),
            EditorTexts::tr("Sonntag"),
            EditorTexts::tr("Montag"),
            EditorTexts::tr("Dienstag"),
            EditorTexts::tr("Mittwoch"),
            EditorTexts::tr("Donnerstag"),
            EditorTexts::tr("Freitag"),
            EditorTexts::tr("Samstag"),
            EditorTexts::tr("Sonntag")};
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
    // Value 0 has no text; "Nicht geregelt" is 1 and "Geregelt" is 2.
    return {QString(), EditorTexts::tr("Nicht geregelt"), EditorTexts::tr("Geregelt")};
}
QStringList Regeltyp()
{
    // Keeps positions 9 to 11 filled. After the empty item 0 and the sensor kinds 1 to 8 these
    // three move "Intervall" to 12, and the list ends with "Futterpause" at 20.
    const QString na = EditorTexts::tr("n/a");
    return QStringList{QString()} + sensorKinds() +
           QStringList{na,
                       na,
                       na,
                       EditorTexts::tr("Intervall"),
                       EditorTexts::tr("Zeitschaltuhr"),
                       EditorTexts::tr("Strömung"),
                       EditorTexts::tr("Strömung 2. Dose"),
                       EditorTexts::tr("Mondphase"),
                       EditorTexts::tr("Tag / Nacht"),
                       EditorTexts::tr("Externer Alarm"),
                       EditorTexts::tr("Lichtfunktion"),
                       EditorTexts::tr("Futterpause")};
}
QStringList SocketAlarm()
{
    return {EditorTexts::tr("Aus"), EditorTexts::tr("Alarm aktiv")};
}

QString SensorKindText(int kind)
{
    // Translated at each call: the language can change while the program runs.
    if (kind == 0) {
        return EditorTexts::tr("Kein Sensor angeschlossen");
    }
    // Kind 3 reads item 2, "Redox"; kind 9 asks for item 8 of eight items and a negative kind for
    // a negative item, and both give an empty text.
    return ItemText(sensorKinds(), kind - 1);
}

QString ItemText(const QStringList &list, int value)
{
    return value >= 0 && value < list.size() ? list.at(value) : QString();
}

} // namespace settings_editor::lists
