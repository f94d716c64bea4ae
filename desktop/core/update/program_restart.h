#pragma once

#include <QString>
#include <QStringList>

namespace desktop::update {

// Starts the program again once this process has ended (the single-instance lock is free only
// then): a detached /bin/sh waits for this process id to go and then runs the program file with
// the arguments. Program and arguments are passed as the shell's positional parameters, never
// as command text. False when the shell did not start.
bool restartAfterExit(const QString &programFile, const QStringList &arguments);

} // namespace desktop::update
