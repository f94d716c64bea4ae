#pragma once

#include "platform/service_control/service_control.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace desktop {

// The service beside the program file: systemd's unit where systemd runs, else the service
// program in the same folder with its pid file there.
std::unique_ptr<ServiceControl> serviceControlFor(const QString &programFile);

// Whether the command line carries the elevation marker: checked in main() before anything else.
bool isElevatedStart(int argc, char *argv[]);

// The elevated copy: runs the one service task and gives the process's exit code. No window,
// no user settings.
int runElevatedStart(int argc, char *argv[]);

// Runs a service task ("/start_service", "/stop_service") as root and returns its code.
using ElevatedTask = std::function<quint32(const QString &task)>;
// The command is the elevation program (pkexec unless a setting names another).
ElevatedTask elevatedServiceTask(const QString &programFile, const QString &command,
                                 std::function<void()> whileWaiting);

} // namespace desktop
