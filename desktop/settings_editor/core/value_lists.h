#pragma once

#include <QString>
#include <QStringList>

// The value lists through which image bytes are shown: item i is the text of stored value i.
namespace settings_editor::lists {

QStringList ProgrammingLevel();
QStringList AcousticAlarm();
QStringList ConductivityDisplay();
QStringList OxygenDisplay();
QStringList RedoxDisplay();
QStringList TemperatureDisplay();
QStringList Stroemungsart();
QStringList Simulationsart();
QStringList RegelartSwitching(); // timer and light function
QStringList RegelartInterval();
QStringList Wochentag();
QStringList Zeitpunkt();
QStringList FeedingPauseMode();
QStringList Dosentyp();
QStringList Regeltyp();
QStringList SocketAlarm();

// "Kein Sensor angeschlossen", "pH", ...; empty above kind 8.
QString SensorKindText(int kind);

// Item `value` of `list`, empty when there is none.
QString ItemText(const QStringList &list, int value);

} // namespace settings_editor::lists
