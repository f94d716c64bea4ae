#pragma once

#include "shared/variant.h"
#include "shared/veridanes_list.h"

#include <array>

// The desktop program's device records: one row of the device grids, filled from the
// service's messages. The service has records of its own under the same names
// (service_records.h). The program keeps them in a TVeridanesList<desktop::RVeridane>.
namespace desktop {

inline constexpr int InputCount = 8;

struct RInputs
{
    Variant Alarm;
    Variant Warnung;
    Variant Remark;
    Variant Value; // float, text, or empty
    Variant Units;
    Variant Status;
    bool Active = false;
    bool Alarm_HL = false;
    bool Alarm_LL = false;
    double Alarm_Hysterese = 0;
    bool Warnung_HL = false;
    bool Warnung_LL = false;
    double Warnung_Hysterese = 0;
    double HiHi = 0;
    double LoLo = 0;
    double Hi = 0;
    double Lo = 0;
    qint32 GraphicColor = 0; // chart colour as stored in the device table
    bool LeftAxis = false;
    qint32 Decimal = 0;
    bool Export_emoncms = false;

    bool operator==(const RInputs &) const = default;
};

struct RVeridane
{
    Variant ID;         // position in the desktop's device list
    Variant VeridaneID; // database key
    Variant VeridaneName;
    Variant VeridaneBild; // the device picture as bytes
    Variant AlarmWarnung;
    Variant State;
    Variant TimeStamp;
    Variant Memory;
    Variant Action;
    Variant ActionLine;
    Variant VeridaneVersion;
    qint32 DeviceType = 0; // 0 controller, 1 climate sensor unit, 2 ozone sensor unit
    std::array<RInputs, InputCount> Inputs{}; // input n is Inputs[n - 1]

    bool operator==(const RVeridane &) const = default;
};

} // namespace desktop
