/*
 * Works out which database file the service opens and whether the desktop has the same one open.
 * Both questions start from the number of "*.fdb" files in the program folder, counted afresh at
 * each call.
 */
#include "desktop/core/app/service_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace desktop {

namespace {

const QString fixedDatabaseName = QStringLiteral("Veridane.FDB");

QString samePathForm(const QString &file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    // canonicalFilePath resolves links but is empty for a file that does not exist. Without the
    // fallback, two different missing files would compare as equal.
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(file).absoluteFilePath()) : canonical;
}

} // namespace

QString serviceDatabaseFileOf(const QString &programFolder, const QString &configuredFile)
{
    const QDir folder(programFolder);
    // Name filters ignore case: "x.FDB" and "y.fdb" are both database files.
    const QStringList databases =
        folder.entryList({QStringLiteral("*.fdb")}, QDir::Files, QDir::Name);
    // With a single "Archiv.fdb" the result is still "Veridane.FDB" in that folder, and the
    // configured name is not looked at.
    if (databases.size() <= 1)
        return folder.absoluteFilePath(fixedDatabaseName);
    // A relative name is taken from the program folder, an absolute one stays as it is. Whether
    // the file exists is not checked.
    if (!configuredFile.isEmpty())
        return QDir::cleanPath(folder.absoluteFilePath(configuredFile));
    // The exact spelling goes first, since a case-sensitive file system can hold "Veridane.FDB"
    // and "veridane.fdb" side by side.
    if (databases.contains(fixedDatabaseName))
        return folder.absoluteFilePath(fixedDatabaseName);
    for (const QString &name : databases) {
        if (name.compare(fixedDatabaseName, Qt::CaseInsensitive) == 0)
            return folder.absoluteFilePath(name);
    }
    return {};
}

bool isServiceDatabase(const QString &programFolder, const QString &configuredFile,
                       const QString &desktopFile)
{
    // With one file or none both programs open the same one: the desktop takes a file of its
    // own name in any case.
    const QStringList databases =
        QDir(programFolder).entryList({QStringLiteral("*.fdb")}, QDir::Files);
    if (databases.size() <= 1)
        return true;
    const QString serviceFile = serviceDatabaseFileOf(programFolder, configuredFile);
    if (serviceFile.isEmpty())
        return true;
    // Comparing resolved paths makes a link and its target count as the same file.
    return samePathForm(serviceFile) == samePathForm(desktopFile);
}

QString notServiceDatabaseText(const QString &desktopFile, const QString &serviceFile)
{
    return QCoreApplication::translate(
               "desktop::TfrmMain",
               "Die Datenbank %1 ist nicht die Datenbank des Veridane-Dienstes (%2). Live-Werte "
               "und Gerätebefehle gehören zur Datenbank des Dienstes: Die Geräte dieser "
               "Datenbank werden ohne Live-Zustand angezeigt, und Befehle an Geräte sind hier "
               "ausgeschaltet.")
        .arg(QDir::toNativeSeparators(desktopFile), QDir::toNativeSeparators(serviceFile));
}

} // namespace desktop
