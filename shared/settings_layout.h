#pragma once

#include "shared/computer_type.h"
#include "shared/packed_record.h"

#include <array>
#include <optional>

// Byte layout of the controller's settings image (two firmware generations) and of its
// socket table. Offsets are byte offsets into the image, or into the record for the record
// structs below; every record is packed.
namespace SettingsVeridaneV26_V27I {

// Field offsets of the records. `Singles` lists the fields that hold a Single (big-endian
// in the controller, swapped while the program works on the image), carried ones included.

struct rSystemEinstellungen
{
    static constexpr int Size = 43;
    static constexpr int Status = 0;
    static constexpr int Uhrzeit = 1;
    static constexpr int Datum = 5;
    static constexpr int TagDerWoche = 9;
    static constexpr int AnzeigeIntervallExt = 10;
    static constexpr int AnzeigeIntervallInt = 11;
    static constexpr int SpeicherIntervall = 12;
    static constexpr int NextStorage = 16;
    static constexpr int SpeicherPlatz = 20; // Word, carried as stored
    static constexpr int Breitengrad = 22;
    static constexpr int Laengengrad = 26;
    static constexpr int TimeZone = 30;
    static constexpr int AkustAlarm = 31;
    static constexpr int ExternerAlarm = 32;
    static constexpr int SpeicherLoeschen = 33;
    static constexpr int TrendZeitRaum = 34;
    static constexpr int ProgStufe = 38;
    static constexpr int AnzLeitwert = 39;
    static constexpr int AnzRedox = 40;
    static constexpr int AnzSauerstoff = 41;
    static constexpr int AnzTemp = 42;
    static constexpr std::array Singles{Uhrzeit,     Datum,       SpeicherIntervall, NextStorage,
                                        Breitengrad, Laengengrad, TrendZeitRaum};
};

struct rWerteRegelung
{
    static constexpr int Size = 36;
    static constexpr int Sensorart = 0;
    static constexpr int Regelart = 1;
    static constexpr int Anwendungsort = 2;
    static constexpr int Sensor_Max = 2; // the same byte, for a level sensor
    static constexpr int Sommer_Tag = 3;
    static constexpr int Sommer_Nacht = 7;
    static constexpr int Winter_Tag = 11;
    static constexpr int Winter_Nacht = 15;
    static constexpr int Alarm_Tief = 19;
    static constexpr int Alarm_Hoch = 23;
    static constexpr int Alarm_Nach = 27;
    static constexpr int Alarm_Tief_2 = 27; // the same Single from firmware type 2 version 28
    static constexpr int Alarm_Hoch_2 = 31;
    static constexpr int Dose = 35;
    static constexpr std::array Singles{Sommer_Tag, Sommer_Nacht, Winter_Tag, Winter_Nacht,
                                        Alarm_Tief, Alarm_Hoch,   Alarm_Nach, Alarm_Hoch_2};
};

struct rIntervallSteuerung
{
    static constexpr int Size = 32;
    static constexpr int Regelart = 0;
    static constexpr int Beginn = 1;
    static constexpr int Ende = 5;
    static constexpr int Dauer_Ein = 9;
    static constexpr int Dauer_Aus = 13;
    static constexpr int Zufall_Ein = 17;
    static constexpr int Zufall_Aus = 21;
    static constexpr int CarriedSingle = 25;
    static constexpr int Dose = 29;
    static constexpr int Ein_Proz = 30;
    static constexpr int Aus_Proz = 31;
    static constexpr std::array Singles{Beginn,     Ende,       Dauer_Ein,    Dauer_Aus,
                                        Zufall_Ein, Zufall_Aus, CarriedSingle};
};

struct rStroemungsSimulation
{
    static constexpr int Size = 26;
    static constexpr int Stroemungsart = 0;
    static constexpr int DauerEbbeFlut = 1;
    static constexpr int CarriedSingle1 = 5;
    static constexpr int Zufallsvariation = 9;
    static constexpr int Wellendauer = 13;
    static constexpr int CarriedSingle2 = 17;
    static constexpr int Nachtabsenkung = 21;
    static constexpr int Dose_Ebbe = 22;
    static constexpr int Dose_Flut = 23;
    static constexpr int CarriedBytes = 24; // two bytes
    static constexpr std::array Singles{DauerEbbeFlut, CarriedSingle1, Zufallsvariation,
                                        Wellendauer, CarriedSingle2};
};

struct rLichtSimulation
{
    static constexpr int Size = 18;
    static constexpr int Simulationsart = 0;
    static constexpr int Sonnenaufgang_Start = 1;
    static constexpr int Sonnenaufgang_Ende = 5;
    static constexpr int Sonnenuntergang_Start = 9;
    static constexpr int Sonnenuntergang_Ende = 13;
    static constexpr int Dose = 17;
    static constexpr std::array Singles{Sonnenaufgang_Start, Sonnenaufgang_Ende,
                                        Sonnenuntergang_Start, Sonnenuntergang_Ende};
};

struct rMondSimulation
{
    static constexpr int Size = 12;
    static constexpr int Simulationsart = 0;
    static constexpr int CarriedByte = 1;
    static constexpr int Mondaufgang = 2;
    static constexpr int Monduntergang = 6;
    static constexpr int Helligkeit = 10;
    static constexpr int Dose = 11;
    static constexpr std::array Singles{Mondaufgang, Monduntergang};
};

struct rZeitschaltUhr
{
    static constexpr int Size = 13;
    static constexpr int Regelart = 0;
    static constexpr int Wochentag = 1;
    static constexpr int Beginn = 2;
    static constexpr int Ende = 6;
    static constexpr int Dose = 10;
    static constexpr int Ein_Proz = 11;
    static constexpr int Aus_Proz = 12;
    static constexpr std::array Singles{Beginn, Ende};
};

struct rFutterpause
{
    static constexpr int Size = 2;
    static constexpr int Dose = 0;
    static constexpr int Aus_Proz = 1;
    static constexpr std::array<int, 0> Singles{};
};

struct rFutterpauseGE
{
    static constexpr int Size = 13;
    static constexpr int AktivInaktiv = 0;
    static constexpr int Beginn = 1;
    static constexpr int DauerFutterpause = 5;
    static constexpr int FP_AutoAktivBis = 9;
    static constexpr std::array Singles{Beginn, DauerFutterpause, FP_AutoAktivBis};
};

// One light function with twelve switching points; the point fields are arrays [1..12]
// inside the record, so Startzeit.at(k) is the offset of the time of point k.
struct rLichtfunktion
{
    static constexpr int Size = 112;
    static constexpr int PointCount = 12;
    static constexpr int Regelart = 0;
    static constexpr int Wochentag = 1;
    static constexpr int Dose = 2;
    static constexpr int CarriedBytes1 = 3; // 13 bytes
    static constexpr RecordArray Zeitpunkt{16, 1, PointCount};
    static constexpr RecordArray Startzeit{28, 4, PointCount};
    static constexpr int CarriedBytes2 = 76; // 12 bytes
    static constexpr RecordArray Ein_Proz{88, 1, PointCount};
    static constexpr RecordArray Aus_Proz{100, 1, PointCount};
    static constexpr std::array<int, PointCount> Singles = [] {
        std::array<int, PointCount> offsets{};
        for (int k = 1; k <= PointCount; ++k) {
            offsets[k - 1] = *Startzeit.at(k);
        }
        return offsets;
    }();
};

struct rDosen
{
    static constexpr int Size = 7;
    static constexpr int DosenType = 0;
    static constexpr int ConnectedTo = 1;
    static constexpr int CurValue = 2;
    static constexpr int OldValue = 3;
    static constexpr int ValueOn = 4;
    static constexpr int ValueOff = 5;
    static constexpr int Alarm = 6;
};

// Blocks that both generations hold at the same offsets (0 to 6263).
struct RegelDataBlocks
{
    static constexpr int SensorCount = 8;
    static constexpr int ProcessCount = 4;
    static constexpr int SensorProcessCount = SensorCount * ProcessCount;

    static constexpr int SystemEinstellungen = 0;
    static constexpr RecordArray WerteRegelung{43, rWerteRegelung::Size, SensorProcessCount};
    static constexpr RecordArray IntervallSteuerung{1195, rIntervallSteuerung::Size, 32};
    static constexpr RecordArray StroemungsSimulation{2219, rStroemungsSimulation::Size, 16};
    static constexpr RecordArray LichtSimulation{2635, rLichtSimulation::Size, 16};
    static constexpr RecordArray MondSimulation{2923, rMondSimulation::Size, 16};
    static constexpr RecordArray ZeitschaltUhr{3115, rZeitschaltUhr::Size, 32};
    static constexpr RecordArray Futterpause{3531, rFutterpause::Size, 16};
    static constexpr int FutterpauseGE = 3563;
    static constexpr RecordArray Lichtfunktion{3576, rLichtfunktion::Size, 24};
    static constexpr int SharedSize = 6264;

    // Start of the process record (sensor 1..8, process 1..4).
    static constexpr std::optional<int> WerteRegelungAt(int sensor, int process)
    {
        return sensorProcessElement(WerteRegelung, sensor, process);
    }

protected:
    // Element (sensor, process) of a [sensor 1..8][process 1..4] array.
    static constexpr std::optional<int> sensorProcessElement(const RecordArray &array, int sensor,
                                                             int process)
    {
        if (sensor < 1 || sensor > SensorCount || process < 1 || process > ProcessCount) {
            return std::nullopt;
        }
        return array.at((sensor - 1) * ProcessCount + process);
    }
};

// The blocks follow each other without gaps.
static_assert(RegelDataBlocks::SystemEinstellungen + rSystemEinstellungen::Size ==
              RegelDataBlocks::WerteRegelung.offset);
static_assert(RegelDataBlocks::WerteRegelung.end() == RegelDataBlocks::IntervallSteuerung.offset);
static_assert(RegelDataBlocks::IntervallSteuerung.end() ==
              RegelDataBlocks::StroemungsSimulation.offset);
static_assert(RegelDataBlocks::StroemungsSimulation.end() ==
              RegelDataBlocks::LichtSimulation.offset);
static_assert(RegelDataBlocks::LichtSimulation.end() == RegelDataBlocks::MondSimulation.offset);
static_assert(RegelDataBlocks::MondSimulation.end() == RegelDataBlocks::ZeitschaltUhr.offset);
static_assert(RegelDataBlocks::ZeitschaltUhr.end() == RegelDataBlocks::Futterpause.offset);
static_assert(RegelDataBlocks::Futterpause.end() == RegelDataBlocks::FutterpauseGE);
static_assert(RegelDataBlocks::FutterpauseGE + rFutterpauseGE::Size ==
              RegelDataBlocks::Lichtfunktion.offset);
static_assert(RegelDataBlocks::Lichtfunktion.end() == RegelDataBlocks::SharedSize);
static_assert(rLichtfunktion::Aus_Proz.end() == rLichtfunktion::Size);

// Image of firmware type 1, version 26.
class rRegelDataV26 : public PackedRecord<6266>, public RegelDataBlocks
{
public:
    static constexpr int MemoryCheck = 6264; // Word, carried as stored
};
static_assert(rRegelDataV26::MemoryCheck + 2 == rRegelDataV26::Size);

// Image of firmware type 2, version 27 and later.
class rRegelDataV27I : public PackedRecord<6394>, public RegelDataBlocks
{
public:
    static constexpr RecordArray WerteRegelungSchalthysterese{6264, 4, SensorProcessCount};
    static constexpr int MemoryCheck = 6392; // Word, carried as stored

    // The switching hysteresis Single of (sensor 1..8, process 1..4).
    static constexpr std::optional<int> SchalthystereseAt(int sensor, int process)
    {
        return sensorProcessElement(WerteRegelungSchalthysterese, sensor, process);
    }
};
static_assert(rRegelDataV27I::WerteRegelungSchalthysterese.offset == RegelDataBlocks::SharedSize);
static_assert(rRegelDataV27I::WerteRegelungSchalthysterese.end() == rRegelDataV27I::MemoryCheck);
static_assert(rRegelDataV27I::MemoryCheck + 2 == rRegelDataV27I::Size);

// State of the controller's mains sockets: entries 0..16, entry 0 belonging to no socket.
class tDosen : public PackedRecord<119>
{
public:
    static constexpr RecordArray Entries{0, rDosen::Size, 17, 0};

    // Start of socket entry `entry`; nothing above entry 16 (or below 0).
    static constexpr std::optional<int> EntryOffset(int entry) { return Entries.at(entry); }
};
static_assert(tDosen::Entries.end() == tDosen::Size);

enum class tWochentag : quint8
{
    WT_SONNTAG = 0,
    WT_MONTAG = 1,
    WT_DIENSTAG = 2,
    WT_MITTWOCH = 3,
    WT_DONNERSTAG = 4,
    WT_FREITAG = 5,
    WT_SAMSTAG = 6
};

enum class tDoseType : quint8
{
    DoT_ERROR = 0,
    DoT_NORM = 1,
    DoT_REGEL = 2
};

// Values 1..8 equal the sensor kinds of rWerteRegelung::Sensorart.
enum class tRegelType : quint8
{
    RT_ERROR = 0,
    RT_PH = 1,
    RT_TE = 2,
    RT_RX = 3,
    RT_LW = 4,
    RT_LWS = 5,
    RT_O2 = 6,
    RT_PE = 7,
    RT_PRESS = 8,
    RT_O2KON = 9,
    RT_RXRH = 10,
    RT_LWSA = 11,
    RT_INTERVALL = 12,
    RT_ZEITUHR = 13,
    RT_STROEMUNG = 14,
    RT_STROEMUNG_2DOSE = 15,
    RT_MONDPHASE = 16,
    RT_TAGNACHT = 17,
    RT_EXT_ALARM = 18,
    RT_LICHTFU = 19,
    RT_FUTTERPAUSE = 20
};

enum class SettingsLayout
{
    V26,
    V27I
};

// The layout that a snapshot's firmware type (FW_TYP) and version (FW_VERSION) select:
// type 1 with exactly version 26, type 2 with version 27 or higher; nothing for any other pair.
std::optional<SettingsLayout> LayoutForFirmware(int fwTyp, int fwVersion);
std::optional<SettingsLayout> LayoutForFirmware(tComputerTyp fwTyp, int fwVersion);

// Firmware type 2 version 28 and later: +27 of a process is Alarm_Tief_2 instead of the alarm
// delay, +31 is Alarm_Hoch_2, and an oxygen process chooses its control unit at +2.
bool HasSecondAlarmLimits(int fwTyp, int fwVersion);

constexpr int ImageSize(SettingsLayout layout)
{
    return layout == SettingsLayout::V27I ? rRegelDataV27I::Size : rRegelDataV26::Size;
}

// Characters of the hex text of `byteCount` bytes.
constexpr int HexTextLength(int byteCount)
{
    return 2 * byteCount;
}

// Length of CONTROL_DATA (12788 for V27I, 12532 for V26) and of SOCKET_DATA (238).
constexpr int ControlDataLength(SettingsLayout layout)
{
    return HexTextLength(ImageSize(layout));
}
constexpr int SocketDataLength = HexTextLength(tDosen::Size);

} // namespace SettingsVeridaneV26_V27I
