#pragma once

#include <QString>

namespace desktop {

// What the start-up saw when it made sure the service runs.
struct ServiceStartAttempt
{
    int statusBefore = -1; // the state found first; -1: not installed or unreadable
    QString taskError;     // the start task's error text; empty when it ran
    int statusAfter = -1;  // the state looked at after the task
    QString folderProblem; // serviceFolderProblem of the service's folder
};

// The user's text when the service does not run after the start-up: that monitoring, alarms
// and recording are off, and why. Empty when it runs.
QString serviceNotRunningText(const ServiceStartAttempt &attempt);

// Why a service started in this folder cannot stay up, as far as the folder shows: the folder
// takes no new file (the service's pid file). Empty when it does.
QString serviceFolderProblem(const QString &serviceFolder);

} // namespace desktop
