#pragma once

#include "desktop/settings_editor/core/settings_table.h"

#include <QMap>
#include <array>

// Everything the editor shows of one snapshot, as plain tables. The system block and the
// feeding pause controls are one-row tables so that every editable value has the same road.
namespace settings_editor {

inline constexpr int SensorInputs = 8;

// Label groups of GERAETE_SENSOR_BEZEICHNUNG besides the sensors (1..8).
enum LabelGroup
{
    GroupStroemung = 100,
    GroupTagNacht = 101,
    GroupMondphase = 102,
    GroupFutterpause = 103,
    GroupLichtfunktion = 104,
    GroupZeitschaltuhr = 105,
    GroupIntervall = 106,
};

struct SnapshotTables
{
    SettingsTable system;
    SettingsTable feedingPauseControls; // read-only: its edits are never saved
    std::array<SettingsTable, SensorInputs> sensors;
    std::array<int, SensorInputs> sensorKinds{};
    std::array<QString, SensorInputs> sensorKindTexts;
    SettingsTable current;       // fdmtStroemungsimulation
    SettingsTable dayNight;      // fdmtTagNachtSimulation
    SettingsTable moon;          // fdmtMondphase
    SettingsTable feedingPause;  // fdmtFutterpause
    SettingsTable lightFunction; // fdmtLichtfunktion
    SettingsTable lightPoints;   // fdmtLichtfunktionPos
    SettingsTable timer;         // fdmtZeitschaltuhr
    SettingsTable interval;      // fdmtIntervall
    SettingsTable sockets;       // fdmtDosen, read-only
    QMap<int, QString> remarks;  // label (group, 0) by group
    bool oxygenDisplayShown = true;

    // Every table, for walks that treat them alike (edits, print).
    std::vector<const SettingsTable *> all() const;
    std::vector<SettingsTable *> all();
};

// The system block's programming level asks for the expert columns.
bool ExpertLevel(const SnapshotTables &tables);

} // namespace settings_editor
