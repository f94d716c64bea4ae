#pragma once

#include <QString>
#include <QStringList>

// The folder that holds the database, veridane.ini, Language/ and Exception/: the folder of
// the executable, or the one given with "--home DIR" (or "--home=DIR").
QString programFolder(const QStringList &arguments, const QString &executableFolder);

// The folder for the running application (QCoreApplication must exist).
QString programFolder();
