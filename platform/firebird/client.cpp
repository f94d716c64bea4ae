#include "platform/firebird/client.h"

#include <array>
#include <ibase.h>

namespace fb::detail {

namespace {

// The client library cuts every connection when the process gets SIGINT or SIGTERM. The
// programs handle those signals themselves and still write to the database while they stop
// (the service's stop row), so the library's reaction is declined.
int declineShutdownOnSignal(const int reason, const int, void *)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

Firebird::IMaster *initialisedMaster()
{
    Firebird::IMaster *m = Firebird::fb_get_master_interface();
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, declineShutdownOnSignal, fb_shut_confirmation, nullptr);
    return m;
}

} // namespace

Firebird::IMaster *master()
{
    static Firebird::IMaster *const m = initialisedMaster();
    return m;
}

Firebird::IUtil *util()
{
    return master()->getUtilInterface();
}

namespace {

bool isConnectionLoss(long code)
{
    switch (code) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_att_shutdown:
    case isc_shutdown:
        return true;
    default:
        return false;
    }
}

} // namespace

Error translate(const Firebird::FbException &e, const QString &context)
{
    Firebird::IStatus *status = e.getStatus();
    std::array<char, 2048> text{};
    util()->formatStatus(text.data(), unsigned(text.size() - 1), status);
    const intptr_t *vector = status->getErrors();
    long gds = 0;
    bool lost = false;
    for (const intptr_t *p = vector; p && *p != isc_arg_end; p += 2) {
        if (*p == isc_arg_gds) {
            if (gds == 0)
                gds = long(p[1]);
            lost = lost || isConnectionLoss(long(p[1]));
        }
    }
    const int sqlCode = vector ? int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(vector))) : 0;
    const QString detail =
        QString::fromUtf8(text.data()).trimmed().replace(QLatin1Char('\n'), QLatin1String("; "));
    return Error(QStringLiteral("%1: %2 (error %3)").arg(context, detail).arg(gds), gds, sqlCode,
                 lost);
}

} // namespace fb::detail
