#pragma once

class QCoreApplication;

// Runs the service program in the foreground: logger, language, the service module, stop on
// SIGTERM or SIGINT, logind's suspend, resume and shutdown, systemd's notifications and the
// pid file. "--install" and "--uninstall" write and remove the systemd unit instead.
int runService(QCoreApplication &app);
