#pragma once

// Event types of the come and go log (LOGGING_SENSOR.TYP); input 0 stands for the whole device.
namespace come_go {
inline constexpr int deviceOffline = 0;
inline constexpr int highAlarm = 1;
inline constexpr int lowAlarm = 2;
inline constexpr int highWarning = 3;
inline constexpr int lowWarning = 4;
inline constexpr int hardwareAlarm = 5;
inline constexpr int regulatingUp = 6;
inline constexpr int regulatingDown = 7;
} // namespace come_go

// A condition of a device input that began (come) or ended (go).
struct ComeGoEvent
{
    int input = 0;
    bool come = false;
    int type = 0;

    bool operator==(const ComeGoEvent &) const = default;
};
