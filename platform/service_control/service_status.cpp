/*
 * Maps systemd's unit states to the numeric service states and settles the spelling of the
 * service's name.
 */
#include "service_status.h"

#include <array>
#include <utility>

namespace service_status {

int fromSystemdUnit(const QString &loadState, const QString &activeState)
{
    // A unit file that systemd cannot find or parse is no installed service.
    if (loadState != QLatin1String("loaded"))
        return notAvailable;
    // "failed" counts as stopped, so a failed unit can be started again. A word not listed here
    // ends as notAvailable.
    static const std::array<std::pair<QLatin1String, int>, 7> table{{
        {QLatin1String("active"), running},
        {QLatin1String("reloading"), running},
        {QLatin1String("refreshing"), running},
        {QLatin1String("inactive"), stopped},
        {QLatin1String("failed"), stopped},
        {QLatin1String("activating"), startPending},
        {QLatin1String("deactivating"), stopPending},
    }};
    for (const auto &[word, status] : table)
        if (activeState == word)
            return status;
    return notAvailable;
}

} // namespace service_status

// "VERIDANE_SRV" becomes "VeriDane_Srv", while other names pass unchanged. Unit and pid file names
// are built from the result, and their case matters.
QString canonicalServiceName(const QString &name)
{
    return name.compare(veridaneServiceName(), Qt::CaseInsensitive) == 0 ? veridaneServiceName()
                                                                         : name;
}
