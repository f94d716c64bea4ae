#pragma once

#include "platform/firebird/connection_params.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;
class ServiceControl;

namespace desktop {

class TUserDialogs;

// What the start-up's service steps need from the main window.
struct ServiceStartupContext
{
    QWidget *window = nullptr;
    TUserDialogs *dialogs = nullptr;
    ServiceControl *service = nullptr; // null: not controllable (status -1), nothing to report
    std::function<quint32(const QString &task)> runElevated;
    // Brings the main window to the front before an elevated task, so that the password prompt
    // comes up over the program; unset: left where it is (the developer switch).
    std::function<void()> bringToFront;
    std::function<void(const QString &)> trace;
    // The folder the service works in (its pid file lies there).
    QString serviceFolder;
    // The message link reaches this computer's service; started from a share it reaches the
    // share's, so this one's state is no news for the user.
    bool linkReachesThisService = true;
};

// The schema check and, for an older database, the upgrade with the service stopped first.
// False when the program is to end (after every upgrade attempt).
bool checkSchemaAndUpgrade(const ServiceStartupContext &context,
                           const fb::ConnectionParams &database, const QString &databaseFile);

// Starts the service unless it runs, then looks at its state: when it does not run, the user is
// told once that monitoring, alarms and recording are off, and why. Whether the service runs now
// (found running, or started).
bool startServiceAtStartup(const ServiceStartupContext &context);

} // namespace desktop
