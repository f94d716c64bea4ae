#pragma once

#include <QString>

// Service states as the desktop program reports them: the numbers of the service control
// manager, plus -1 for a service that is not installed or whose state cannot be read.
namespace service_status {

inline constexpr int notAvailable = -1;
inline constexpr int stopped = 1;
inline constexpr int startPending = 2;
inline constexpr int stopPending = 3;
inline constexpr int running = 4;
inline constexpr int continuePending = 5;
inline constexpr int pausePending = 6;
inline constexpr int paused = 7;

// A systemd unit's LoadState and ActiveState mapped to the state above.
int fromSystemdUnit(const QString &loadState, const QString &activeState);

inline bool isPending(int status)
{
    return status == startPending || status == stopPending || status == continuePending ||
           status == pausePending;
}

} // namespace service_status

// The service the desktop program controls, and the name it goes by in every back end:
// names are compared without regard to case.
inline const QString &veridaneServiceName()
{
    static const QString name = QStringLiteral("VeriDane_Srv");
    return name;
}
QString canonicalServiceName(const QString &name);
