/*
 * Checks the German texts that tell the user why the service is not running and what is off
 * meanwhile. One test turns the outcome of a start attempt into a message, or into no message when
 * the service runs. The other probes whether a folder takes a file, whose answer can serve as the
 * added reason in the first.
 */
#include "desktop/core/app/service_start_report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using desktop::ServiceStartAttempt;

// Opens every message that is not empty; a blank line and the reason follow.
const QString monitoringOff = QStringLiteral(
    "Der Veridane-Dienst läuft nicht: Die Überwachung der Geräte, die Alarme und die Aufzeichnung "
    "der Messwerte sind ausgeschaltet, bis er läuft.");

TEST(ServiceStartReportTest, TheUserLearnsWhatIsOffAndWhy)
{
    struct Case
    {
        const char *what;
        // In order: the state found, the error text of the start, the state after the start and
        // the problem of the folder.
        ServiceStartAttempt attempt;
        QString why; // empty: nothing to say
    };
    // The error text is inserted with its own full stop. A folder problem is appended to the
    // "ended at once" sentence, and a state such as 2 is quoted as its number.
    const QList<Case> cases{
        {"found running", {4, {}, -1, {}}, {}},
        {"started", {1, {}, 4, {}}, {}},
        {"not installed",
         {-1, {}, -1, {}},
         QStringLiteral("Der Dienst ist auf diesem Computer nicht installiert (oder sein Zustand "
                        "ist nicht lesbar).")},
        {"start refused",
         {1, QStringLiteral("Abgebrochen."), 1, {}},
         QStringLiteral("Der Dienst konnte nicht gestartet werden: Abgebrochen.")},
        {"ended at once",
         {1, {}, 1, {}},
         QStringLiteral("Der Dienst wurde gestartet, hat sich aber sofort wieder beendet.")},
        {"ended in a read-only folder",
         {1, {}, 1, QStringLiteral("Der Ordner ist zu.")},
         QStringLiteral("Der Dienst wurde gestartet, hat sich aber sofort wieder beendet. Der "
                        "Ordner ist zu.")},
        {"still pending",
         {1, {}, 2, {}},
         QStringLiteral(
             "Der Dienst hat nach dem Start den Zustand \"läuft\" nicht erreicht (Zustand 2).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = desktop::serviceNotRunningText(c.attempt);
        // With no reason the text must be entirely empty, without the opening sentence.
        EXPECT_EQ(text,
                  c.why.isEmpty() ? QString() : monitoringOff + QStringLiteral("\n\n") + c.why);
    }
}

TEST(ServiceStartReportTest, AFolderThatTakesNoFileIsNamed)
{
    QTemporaryDir dir;
    EXPECT_TRUE(desktop::serviceFolderProblem(dir.path()).isEmpty());
    // Hidden files are listed too, as a leftover with a leading dot would otherwise go unnoticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // no leftover
    // A missing folder refuses the file for any user, whereas a removed write permission would not
    // stop root. It gets the same text as a write-protected one.
    const QString missing = dir.filePath(QStringLiteral("fehlt"));
    EXPECT_EQ(desktop::serviceFolderProblem(missing),
              QStringLiteral("Der Programmordner %1 ist schreibgeschützt: Der Dienst kann dort "
                             "seine Pid-Datei nicht anlegen.")
                  .arg(missing));
}

} // namespace
