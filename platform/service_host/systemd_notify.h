#pragma once

#include <QString>

// The service tells systemd (Type=notify) when it is ready and when it stops. Outside systemd
// (no NOTIFY_SOCKET) every call does nothing.

// True when systemd started this process and waits for its notifications.
bool runningUnderSystemd();
// True when systemd is the init system of this machine (units can be installed and enabled).
bool systemdIsInit();

void notifyReady();
void notifyStopping();
// A one-line status text, shown by "systemctl status"; line breaks become blanks.
void notifyStatus(const QString &text);
