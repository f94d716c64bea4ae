#include "platform/service_host/systemd_notify.h"

#include <systemd/sd-daemon.h>

namespace {

void notify(const QByteArray &state)
{
    // Keeps NOTIFY_SOCKET in the environment so that later notifications still reach systemd.
    sd_notify(0, state.constData());
}

} // namespace

bool runningUnderSystemd()
{
    return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
}

bool systemdIsInit()
{
    return sd_booted() > 0;
}

void notifyReady()
{
    notify("READY=1");
}

void notifyStopping()
{
    notify("STOPPING=1");
}

void notifyStatus(const QString &text)
{
    // A line break would start a new assignment of the notification protocol.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    notify("STATUS=" + line.toUtf8());
}
