/*
 * Starts a detached shell that polls this process's id every 0.2 seconds and then replaces itself
 * with the program.
 */
#include "desktop/core/update/program_restart.h"

#include <QCoreApplication>
#include <QProcess>

namespace desktop::update {

bool restartAfterExit(const QString &programFile, const QStringList &arguments)
{
    static const QString waitThenRun = QStringLiteral(
        "pid=$1; shift; while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done; exec \"$@\"");
    // The word after the script becomes $0, so the process id is $1.
    QStringList shellArguments{QStringLiteral("-c"), waitThenRun,
                               QStringLiteral("veridane-restart"),
                               QString::number(QCoreApplication::applicationPid()), programFile};
    shellArguments += arguments;
    return QProcess::startDetached(QStringLiteral("/bin/sh"), shellArguments);
}

} // namespace desktop::update
