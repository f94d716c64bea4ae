/*
 * Turns the outcome of an attempt to start the service into the text the user reads.
 * serviceNotRunningText opens with what is switched off meanwhile and adds one cause from reason;
 * serviceFolderProblem tests the folder and words a problem that can be appended to that cause.
 */
#include "desktop/core/app/service_start_report.h"

#include "desktop/core/app/startup_decisions.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

namespace desktop {

namespace {

QString reason(const ServiceStartAttempt &attempt)
{
    // The order of the checks matters: an unavailable service and a failed start task are named
    // first, because the later texts assume that the start itself went through.
    if (attempt.statusBefore == serviceNotAvailable)
        return QCoreApplication::translate(
            "desktop::TfrmMain",
            "Der Dienst ist auf diesem Computer nicht installiert (oder sein Zustand ist "
            "nicht lesbar).");
    if (!attempt.taskError.isEmpty())
        return QCoreApplication::translate("desktop::TfrmMain",
                                           "Der Dienst konnte nicht gestartet werden: %1")
            .arg(attempt.taskError);
    if (IsServiceStopped(attempt.statusAfter)) {
        const QString ended = QCoreApplication::translate(
            "desktop::TfrmMain",
            "Der Dienst wurde gestartet, hat sich aber sofort wieder beendet.");
        // The folder problem is added only here, where the service ended at once and a missing Pid
        // file can explain it.
        return attempt.folderProblem.isEmpty() ? ended : ended + u' ' + attempt.folderProblem;
    }
    return QCoreApplication::translate(
               "desktop::TfrmMain",
               "Der Dienst hat nach dem Start den Zustand \"läuft\" nicht erreicht (Zustand %1).")
        .arg(attempt.statusAfter);
}

} // namespace

QString serviceNotRunningText(const ServiceStartAttempt &attempt)
{
    // Running before or after the attempt is enough for an empty text, meaning there is nothing to
    // report.
    if (IsServiceRunning(attempt.statusBefore) || IsServiceRunning(attempt.statusAfter))
        return {};
    return QCoreApplication::translate(
               "desktop::TfrmMain",
               "Der Veridane-Dienst läuft nicht: Die Überwachung der Geräte, die Alarme und die "
               "Aufzeichnung der Messwerte sind ausgeschaltet, bis er läuft.") +
           QStringLiteral("\n\n") + reason(attempt);
}

QString serviceFolderProblem(const QString &serviceFolder)
{
    // Mode bits say nothing for root; only a file that cannot be made does.
    QTemporaryFile probe(QDir(serviceFolder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    // QTemporaryFile replaces the X's with a unique name and deletes the file when `probe` goes
    // out of scope, so the test leaves nothing behind.
    if (probe.open())
        return {};
    return QCoreApplication::translate(
               "desktop::TfrmMain",
               "Der Programmordner %1 ist schreibgeschützt: Der Dienst kann dort seine Pid-Datei "
               "nicht anlegen.")
        .arg(QDir::toNativeSeparators(serviceFolder));
}

} // namespace desktop
