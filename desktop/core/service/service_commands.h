#pragma once

#include "platform/service_control/service_control.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

namespace desktop {

// The service of a program folder: the service program beside the desktop's program file, run
// with "--home <folder>" and its pid file there; systemd's unit instead where systemd runs and
// the installed unit serves that folder.
std::unique_ptr<ServiceControl> serviceControlFor(const QString &programFile,
                                                  const QString &serviceHome);

// The folder an elevated copy is told as "--home <folder>": accepted only as an absolute,
// existing folder in its canonical form (no "..", no symbolic link on the way).
std::optional<QString> checkedServiceHome(const QString &folder);

// Whether the command line carries the elevation marker: checked in main() before anything else.
bool isElevatedStart(int argc, char *argv[]);

// The elevated copy: runs the one task and gives the process's exit code. No window, no user
// settings. A "--home" that fails checkedServiceHome ends it with 31 and touches nothing.
int runElevatedStart(int argc, char *argv[]);

// Runs a service task ("/start_service", "/stop_service") as root and returns its code.
using ElevatedTask = std::function<quint32(const QString &task)>;
// The task acts on the service of `serviceHome`; the command is the elevation program (pkexec
// unless a setting names another).
ElevatedTask elevatedServiceTask(const QString &programFile, const QString &serviceHome,
                                 const QString &command, std::function<void()> whileWaiting);

} // namespace desktop
