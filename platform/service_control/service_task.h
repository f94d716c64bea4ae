#pragma once

#include <QString>
#include <QtGlobal>

class ServiceControl;

// The two tasks an elevated copy of the desktop program runs (exact, case-sensitive words).
inline const QString startServiceTask = QStringLiteral("/start_service");
inline const QString stopServiceTask = QStringLiteral("/stop_service");

// Starts a stopped service for the start word, stops a running one for any other word; a
// service that is not installed, or already where it should be, is left alone.
void doServiceTask(ServiceControl &control, const QString &task);

// The elevated copy's task: 0 when the word is one of the two and the task ran, 31 otherwise.
// Whether the service reached the wanted state is not part of the code.
quint32 runServiceTask(ServiceControl &control, const QString &parameters);
