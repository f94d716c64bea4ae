/*
 * Turns the facts found at start-up into decisions and user texts, keeping no state between calls.
 * The schema version leads to schemaStep; on the upgrade path the service state goes to
 * upgradeStep, which can be asked again once a stop was tried. For a silent service the texts
 * prefer the cause seen in the program folder over the plain fact about the port.
 */
#include "desktop/core/app/startup_decisions.h"

#include "desktop/core/app/service_database.h"
#include "platform/version/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace desktop {

SchemaStep schemaStep(int version)
{
    if (version < currentSchemaVersion)
        return SchemaStep::NeedsUpgrade;
    if (version > currentSchemaVersion)
        return SchemaStep::Newer;
    return SchemaStep::Current;
}

// Status 4 gives StopService while stopAttempted is false and ServiceStillRuns once it is true, so
// a caller that passes true after its stop cannot loop. Any state other than 1 or -1 counts as
// running, also one on the way to stopped.
UpgradeStep upgradeStep(int serviceStatus, bool stopAttempted)
{
    if (serviceStatus == serviceNotAvailable || IsServiceStopped(serviceStatus))
        return UpgradeStep::RunUpgrade;
    return stopAttempted ? UpgradeStep::ServiceStillRuns : UpgradeStep::StopService;
}

QUrl whatsNewPage(const QString &previousVersion, const QString &currentVersion,
                  const QString &language, const QString &baseAddress)
{
    if (previousVersion == currentVersion || baseAddress.isEmpty())
        return {};
    // Without the closing slash resolved() would replace the last path segment: a base path of
    // /help would give /Whats-new.html instead of /help/Whats-new.html.
    const QUrl base(baseAddress.endsWith(QLatin1Char('/')) ? baseAddress
                                                           : baseAddress + QLatin1Char('/'));
    if (!base.isValid() || base.isRelative())
        return {};
    return base.resolved(QUrl(language == QLatin1String("DE") ? QStringLiteral("Was-ist-neu.html")
                                                              : QStringLiteral("Whats-new.html")));
}

QString GetFileVersionText()
{
    const QStringList parts = fileVersionText().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return fileVersionText();
    return QStringLiteral("%1.%2.%3 Build %4").arg(parts[0], parts[1], parts[2], parts[3]);
}

QString serviceDatabaseProblem(const QString &programFolder, const QString &configuredFile)
{
    if (!serviceDatabaseFileOf(programFolder, configuredFile).isEmpty())
        return {};
    const QDir folder(programFolder);
    // QDir name filters ignore case unless told otherwise, so "*.fdb" also lists names ending in
    // ".FDB".
    const QStringList databases =
        folder.entryList({QStringLiteral("*.fdb")}, QDir::Files, QDir::Name);
    return QCoreApplication::translate(
               "desktop::TfrmMain",
               "Der Veridane-Dienst überwacht keine Geräte: Im Ordner %1 liegen mehrere "
               "Datenbankdateien (%2), aber keine heißt Veridane.FDB. Der Dienst öffnet nur die "
               "Datei Veridane.FDB. Bitte benennen sie die Datenbank des Dienstes so oder "
               "entfernen sie die anderen Dateien aus dem Ordner und starten sie den Dienst neu.")
        .arg(QDir::toNativeSeparators(folder.absolutePath()), databases.join(QStringLiteral(", ")));
}

QString servicePortSilentText(int port)
{
    return QCoreApplication::translate(
               "desktop::TfrmMain",
               "Der Veridane-Dienst läuft, nimmt aber keine Verbindung an (Port %1). Die Geräte "
               "werden erst angezeigt, wenn er erreichbar ist.")
        .arg(port);
}

QString servicePortSilentMessage(const QString &programFolder, const QString &configuredFile,
                                 int port)
{
    const QString problem = serviceDatabaseProblem(programFolder, configuredFile);
    return problem.isEmpty() ? servicePortSilentText(port) : problem;
}

} // namespace desktop
